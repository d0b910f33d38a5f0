/*
 * Draws a selectable capsule by hand: a seal, a label and, while selected, a check mark. The size
 * hint and the painting walk the same parts with the same gaps, so a change to one must be made in
 * the other. Clicks are left to the base button; the owner decides the selection and sets it with
 * setSelected().
 */
#include "ui/creator/CreatorNoIdentityPill.h"

#include "ui/kit/Fonts.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>

#include <cmath>

namespace tavrine {
namespace {

const QString label = u"No identity"_qs;
constexpr qreal sealSize = 11;
constexpr qreal checkSize = 10; // the caption style
constexpr qreal partGap = 5;
constexpr qreal horizontalPadding = 9;
constexpr qreal verticalPadding = 5;
constexpr qreal fillOpacity = 0.12;

QFont labelFont() {
    return Fonts::system(10, FontWeight::bold, FontDesign::rounded);
}

} // namespace

CreatorNoIdentityPill::CreatorNoIdentityPill(QWidget* parent)
    : PickerButton(parent) {
    setObjectName(u"noIdentityPill"_qs);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CreatorNoIdentityPill::setSelected(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    // The check mark widens the pill.
    updateGeometry();
    update();
}

// Adds up what paintEvent() lays out from left to right: padding, seal, gap and label, then a gap
// and the check mark if selected, and padding again. With symbols 12 wide and a label of 60, that
// is 9 + 12 + 5 + 60 + 9 = 95 unselected and 17 more selected. Rounding up keeps fractions of a
// point from being cut.
QSize CreatorNoIdentityPill::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    qreal width = SymbolRegistry::symbolSide(sealSize) + partGap + metrics.horizontalAdvance(label);
    if (selected_)
        width += partGap + SymbolRegistry::symbolSide(checkSize);
    const qreal height = std::max(metrics.height(), SymbolRegistry::symbolSide(sealSize));
    return QSize(int(std::ceil(width + 2 * horizontalPadding)), int(std::ceil(height + 2 * verticalPadding)));
}

void CreatorNoIdentityPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const AppearanceColor named =
        AppearanceColor::system(selected_ ? SystemColor::accent : SystemColor::secondary);
    const QColor base = theme.color(named);
    // The label reads on the pill's tint over the creator's card.
    const QColor color =
        legibleOn(theme.color(named), composited(withOpacity(base, fillOpacity), textBacking(theme)));
    const QRectF bounds = QRectF(rect()).adjusted(1, 1, -1, -1);
    fillCapsule(painter, bounds, withOpacity(base, fillOpacity));
    if (selected_)
        strokeCapsule(painter, bounds, withOpacity(base, 0.55), StrokeStyle::inner(1.5));
    else
        strokeCapsule(painter, bounds, withOpacity(base, 0.18), StrokeStyle::inner(1));

    // The bounds are inset by 1 on each side, so taking 1 off here starts the seal exactly one
    // horizontal padding from the widget's edge, as sizeHint() assumes.
    qreal x = bounds.left() + horizontalPadding - 1;
    const qreal centreY = bounds.center().y();
    const qreal seal = SymbolRegistry::symbolSide(sealSize);
    SymbolRegistry::paint(painter, QRectF(x, centreY - seal / 2, seal, seal), u"seal.slash",
                          SymbolWeight::regular, color);
    x += seal + partGap;
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    // Shifting the baseline by half the difference of ascent and descent centres the text: with an
    // ascent of 10 and a descent of 2 it lies 4 below the centre, and the text spans 6 above to 6
    // below.
    painter.drawText(QPointF(x, centreY + (metrics.ascent() - metrics.descent()) / 2), label);
    x += metrics.horizontalAdvance(label) + partGap;
    if (selected_) {
        const qreal check = SymbolRegistry::symbolSide(checkSize);
        SymbolRegistry::paint(painter, QRectF(x, centreY - check / 2, check, check), u"checkmark.circle.fill",
                              SymbolWeight::regular, color);
    }
    paintFocusRing(painter, capsule(bounds));
}

} // namespace tavrine
