/*
 * Paints the background, edge and focus ring for an input that sits inside it. The look is asked
 * for at each paint, so a theme change needs no more than a repaint. Focus is learned by filtering
 * the input's events, which pass on to it untouched.
 */
#include "ui/creator/CreatorInputBox.h"

#include "ui/theme/Shapes.h"

#include <QEvent>
#include <QPainter>

namespace tavrine {

CreatorInputBox::CreatorInputBox(std::function<Look(const ThemeContext&)> look, QWidget* parent)
    : QWidget(parent)
    , look_(std::move(look)) {}

// One input is followed at a time, and its focus is learned from later events only, so call this
// before the input can have the focus.
void CreatorInputBox::ringWhileFocused(QWidget* input) {
    input_ = input;
    input->installEventFilter(this);
}

void CreatorInputBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const Look look = look_(theme);
    const QRectF bounds = rect();
    fillRoundedRect(painter, bounds, look.radius, look.fill);
    if (focused_)
        strokeRoundedRect(painter, bounds, look.radius, theme.system(SystemColor::accent, 0.8),
                          StrokeStyle::inner(1.5));
    else
        strokeRoundedRect(painter, bounds, look.radius, look.edge, StrokeStyle::inner(1));
}

bool CreatorInputBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        focused_ = event->type() == QEvent::FocusIn;
        update();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrine
