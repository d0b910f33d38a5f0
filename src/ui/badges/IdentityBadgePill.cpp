/*
 * Measures and paints an identity badge as a tinted capsule, alone or as a selectable button. Free
 * functions do the measuring and drawing, and both widgets call them, so a pill looks the same in
 * either. At each paint a widget turns the badge's colour into a themed one, derives a readable
 * foreground from it and passes both on. Size and painting rest on the same icon size, font and
 * paddings, which must change together or the label is cut or off centre.
 */
#include "ui/badges/IdentityBadgePill.h"

#include "core/appearance/BadgePalette.h"
#include "ui/badges/BadgeGlyphView.h"
#include "ui/badges/BadgeImage.h"
#include "ui/kit/CutByDesign.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tavrine {
namespace {

constexpr qreal spacing = 5;
constexpr qreal identityImageSide = 14;
constexpr qreal glyphSize = 11;
constexpr QMarginsF pillPadding(9, 5, 9, 5);
constexpr qreal choicePadding = 3;
// The caption text style, in which the choice's check mark is drawn.
constexpr qreal checkmarkFontSize = 10;

// Used for measuring, cutting and drawing the label; a different font in one of them would make
// the reserved width wrong.
QFont labelFont() {
    return toQFont(FontDesign::rounded, 10, FontWeight::bold);
}

// Shared by the painted tint and the readability check, so the foreground is judged against the
// capsule that is really drawn.
constexpr qreal fillOpacity = 0.14;

// The badge's colour as its label and glyph: read on the pill's tint over a row or a card.
QColor foregroundOn(const QColor& color, const ThemeContext& theme) {
    return legibleOn(color, composited(withOpacity(color, fillOpacity), textBacking(theme)));
}

// A path alone is not enough: an image that does not load counts as absent, and the badge falls
// back to its glyph.
bool imageLoads(const std::optional<QString>& imagePath) {
    return imagePath && BadgeImage::loads(*imagePath);
}

// An image takes a fixed 14 by 14 square, while a glyph takes its own size at 11 points, so the
// pill's width can change with whether the image loads.
QSizeF iconSize(const IdentityBadgePreset& badge, const std::optional<QString>& imagePath) {
    if (imageLoads(imagePath))
        return {identityImageSide, identityImageSide};
    return badgeGlyphSize(badge.icon, glyphSize);
}

} // namespace

AppearanceColor identityBadgeColor(const IdentityBadgePreset& badge) {
    return BadgePalette::optionalColor(badge.color).value_or(AppearanceColor::system(SystemColor::secondary));
}

// Both sides are rounded up so that the label fits. With an image and a label 40.2 wide and 12
// high, the width is 9 + 14 + 5 + 40.2 + 9 = 77.2, so 78, and the height is 5 + 14 + 5 = 24.
QSizeF identityBadgePillSize(const IdentityBadgePreset& badge, const std::optional<QString>& imagePath) {
    const QSizeF icon = iconSize(badge, imagePath);
    const QFontMetricsF metrics(labelFont());
    return {std::ceil(pillPadding.left() + icon.width() + spacing + metrics.horizontalAdvance(badge.label) +
                      pillPadding.right()),
            std::ceil(pillPadding.top() + std::max(icon.height(), metrics.height()) + pillPadding.bottom())};
}

void paintIdentityBadgePill(QPainter& painter, const QRectF& rect, const IdentityBadgePreset& badge,
                            const std::optional<QString>& imagePath, const QColor& color,
                            const QColor& foreground) {
    fillCapsule(painter, rect, withOpacity(color, fillOpacity));
    strokeCapsule(painter, rect, withOpacity(color, 0.22), StrokeStyle::inner(1));
    const QSizeF icon = iconSize(badge, imagePath);
    const QRectF content = rect.marginsRemoved(pillPadding);
    const QRectF iconRect(content.left(), content.center().y() - icon.height() / 2, icon.width(),
                          icon.height());
    // Painting can still fail after the size was chosen, so its result decides whether the glyph
    // is drawn in the same rectangle.
    if (!(imagePath && BadgeImage::paint(painter, iconRect, *imagePath)))
        paintBadgeGlyph(painter, iconRect, badge.icon, glyphSize, foreground);
    painter.setFont(labelFont());
    painter.setPen(foreground);
    // The label gets what is left after the icon and the gap: in a pill 78 wide with an image, 78
    // - 18 - 14 - 5 = 41.
    const QRectF labelRect(iconRect.right() + spacing, content.top(),
                           content.right() - iconRect.right() - spacing, content.height());
    // The added 1 is slack for fractions of a pixel, so a label that fits its measured width is
    // not cut; in a narrower rectangle it ends in an ellipsis.
    painter.drawText(
        labelRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(labelFont()).elidedText(badge.label, Qt::ElideRight, labelRect.width() + 1));
}

IdentityBadgePill::IdentityBadgePill(const IdentityBadgePreset& badge,
                                     const std::optional<QString>& imagePath, QWidget* parent)
    : QWidget(parent)
    , badge_(badge)
    , imagePath_(imagePath) {
    setObjectName(u"identityBadgePill:"_qs + badge.id);
    setAccessibleName(badge.label);
    // The label keeps to one line.
    setCutByDesign(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

bool IdentityBadgePill::showsImage() const {
    return imageLoads(imagePath_);
}

QSize IdentityBadgePill::sizeHint() const {
    return identityBadgePillSize(badge_, imagePath_).toSize();
}

void IdentityBadgePill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const QColor color = theme.color(identityBadgeColor(badge_));
    paintIdentityBadgePill(painter, rect(), badge_, imagePath_, color, foregroundOn(color, theme));
}

IdentityBadgePillChoice::IdentityBadgePillChoice(const IdentityBadgePreset& badge,
                                                 const std::optional<QString>& imagePath, bool selected,
                                                 QWidget* parent)
    : PickerButton(parent)
    , badge_(badge)
    , imagePath_(imagePath)
    , selected_(selected) {
    setObjectName(u"identityBadgeChoice:"_qs + badge.id);
    setAccessibleName(badge.label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Nothing in this class changes the selection on a click, so the host has to call this. The check
// mark widens the button, hence the new layout as well as the repaint.
void IdentityBadgePillChoice::setSelected(bool selected) {
    selected_ = selected;
    updateGeometry();
    update();
}

QSize IdentityBadgePillChoice::sizeHint() const {
    const QSizeF pill = identityBadgePillSize(badge_, imagePath_);
    // Room for the check mark exists only while selected: a pill of 78 by 24 gives 84 by 30
    // unselected, and with a check mark 12 wide 84 + 5 + 12 = 101 by 30.
    const qreal check = selected_ ? spacing + SymbolRegistry::symbolSide(checkmarkFontSize) : 0;
    return QSizeF(pill.width() + check + 2 * choicePadding, pill.height() + 2 * choicePadding).toSize();
}

void IdentityBadgePillChoice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const QColor color = theme.color(identityBadgeColor(badge_));
    const QRectF bounds = rect();
    if (selected_)
        strokeCapsule(painter, bounds, withOpacity(color, 0.65), StrokeStyle::inner(1.5));
    const QSizeF pill = identityBadgePillSize(badge_, imagePath_);
    // Placed from the left edge, not centred across, so the check mark's room stays free at the
    // right. The padding of 3 also keeps the pill clear of the 1.5 wide selection ring.
    const QRectF pillRect(bounds.left() + choicePadding, bounds.center().y() - pill.height() / 2,
                          pill.width(), pill.height());
    const QColor foreground = foregroundOn(color, theme);
    paintIdentityBadgePill(painter, pillRect, badge_, imagePath_, color, foreground);
    if (selected_) {
        const qreal side = SymbolRegistry::symbolSide(checkmarkFontSize);
        SymbolRegistry::paint(painter,
                              QRectF(pillRect.right() + spacing, bounds.center().y() - side / 2, side, side),
                              u"checkmark.circle.fill", SymbolWeight::regular, foreground);
    }
    // Painted last so that it lies over the selection ring, on an outline half a pixel inside the
    // bounds; it draws nothing without the focus.
    paintFocusRing(painter, capsule(bounds.adjusted(0.5, 0.5, -0.5, -0.5)));
}

} // namespace tavrine
