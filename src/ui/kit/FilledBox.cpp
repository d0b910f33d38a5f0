/*
 * Paints a rounded box behind whatever its layout holds, resolving the fill against the widget's
 * theme at each paint.
 */
#include "ui/kit/FilledBox.h"

#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeScope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrine {

FilledBox::FilledBox(const AppearanceColor& fill, qreal radius, int padding, bool horizontal, QWidget* parent)
    : QWidget(parent)
    , fill_(fill)
    , radius_(radius) {
    if (horizontal)
        layout_ = new QHBoxLayout(this);
    else
        layout_ = new QVBoxLayout(this);
    // The padding is the layout's margin, so the fill, painted over the whole widget, shows round
    // the content.
    layout_->setContentsMargins(padding, padding, padding, padding);
}

void FilledBox::setFill(const AppearanceColor& fill) {
    // An unchanged fill costs no repaint.
    if (fill == fill_)
        return;
    fill_ = fill;
    update();
}

void FilledBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRoundedRect(painter, QRectF(rect()), radius_, ThemeScope::context(this).color(fill_));
}

} // namespace tavrine
