/*
 * Mirrors a checkable button's state into a chevron object that owns the angle and asks the button
 * to repaint while it turns. Both ways the state can change end in the chevron's setOpen, and the
 * paint event draws it at whatever angle it has then.
 */
#include "ui/kit/Disclosure.h"

#include "ui/kit/DisclosureChevron.h"
#include "ui/kit/FocusIndicator.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>

namespace tavrine {

Disclosure::Disclosure(QWidget* parent)
    : QAbstractButton(parent)
    , chevron_(new DisclosureChevron(this)) {
    setCheckable(true);
    setFixedSize(16, 22);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(u"Details"_qs);
}

void Disclosure::checkStateSet() {
    chevron_->setOpen(isChecked());
}

// The base call flips the state first, so isChecked() is already the new value. On a click
// QAbstractButton holds checkStateSet() back, so the chevron has to be told here as well.
void Disclosure::nextCheckState() {
    QAbstractButton::nextCheckState();
    chevron_->setOpen(isChecked());
}

void Disclosure::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const ThemeContext theme = ThemeScope::context(this);
    chevron_->paint(painter, QRectF(rect()), SymbolRegistry::symbolSide(10),
                    theme.system(SystemColor::secondary));
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), 5, theme);
}

} // namespace tavrine
