/*
 * Draws a badge as a capsule holding a picture and a label. showsImage decides between image and
 * glyph for both sizeHint and paintEvent, and both use the same insets and label font, so the
 * measured size fits what is painted. setBadge asks for a new layout as well as a repaint, because
 * a new label or picture can change the width.
 */
#include "ui/settings/BadgePreviewPill.h"

#include "ui/badges/BadgeGlyphView.h"
#include "ui/badges/BadgeImage.h"
#include "ui/kit/Fonts.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>

#include <cmath>

namespace tavrine {
namespace {

constexpr qreal imageSide = 14;
constexpr qreal glyphSize = 11;
constexpr qreal pictureGap = 5;
constexpr qreal horizontalInset = 9;
constexpr qreal verticalInset = 5;

QFont labelFont() {
    return Fonts::system(10, FontWeight::bold, FontDesign::rounded);
}

} // namespace

BadgePreviewPill::BadgePreviewPill(const ResolvedBadge& badge, QWidget* parent)
    : QWidget(parent)
    , badge_(badge) {
    // Fixed in both directions, the pill keeps to its size hint and is not stretched by the row it
    // stands in.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(badge.label);
}

void BadgePreviewPill::setBadge(const ResolvedBadge& badge) {
    if (badge == badge_)
        return;
    badge_ = badge;
    setAccessibleName(badge.label);
    updateGeometry();
    update();
}

bool BadgePreviewPill::showsImage() const {
    // A badge that names an image which does not load falls back to its glyph, in the size as well
    // as in the painting.
    return badge_.imageIconURL && BadgeImage::loads(*badge_.imageIconURL);
}

QSize BadgePreviewPill::sizeHint() const {
    const QSizeF picture =
        showsImage() ? QSizeF(imageSide, imageSide) : badgeGlyphSize(badge_.icon, glyphSize);
    const QFontMetricsF metrics(labelFont());
    // An image of 14, the gap of 5, a label of 40 and two insets of 9 make 77. Sizes are rounded
    // up below, so a fraction of a pixel does not cut the label.
    const qreal width =
        picture.width() + pictureGap + metrics.horizontalAdvance(badge_.label) + 2 * horizontalInset;
    const qreal height = std::max(picture.height(), metrics.height()) + 2 * verticalInset;
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void BadgePreviewPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const ThemeContext theme = ThemeScope::context(this);
    // The badge's own colour fills the capsule; its glyph and label take a shade of it that reads there.
    const QColor capsule = withOpacity(theme.color(badge_.color), 0.12);
    // The capsule is mostly see-through, so it is first laid over the surface behind it. The text
    // colour is then fitted to the colour the eye really sees, not to the bare badge colour.
    const QColor color = legibleOn(theme.color(badge_.color), composited(capsule, textBacking(theme)));
    const QRectF bounds(rect());
    fillCapsule(painter, bounds, capsule);
    const bool image = showsImage();
    const QSizeF picture = image ? QSizeF(imageSide, imageSide) : badgeGlyphSize(badge_.icon, glyphSize);
    // The picture is centred on the pill's height: in a pill 24 high, an image of 14 starts at 12
    // - 7 = 5.
    const QRectF pictureRect(horizontalInset, bounds.center().y() - picture.height() / 2, picture.width(),
                             picture.height());
    // A template image takes the label's colour; for others an invalid QColor is passed in place
    // of a tint.
    if (image)
        BadgeImage::paint(painter, pictureRect, *badge_.imageIconURL,
                          badge_.imageIsTemplate ? color : QColor());
    else
        paintBadgeGlyph(painter, pictureRect, badge_.icon, glyphSize, color);
    painter.setFont(labelFont());
    painter.setPen(color);
    painter.drawText(QRectF(pictureRect.right() + pictureGap, 0, width(), height()),
                     Qt::AlignLeft | Qt::AlignVCenter, badge_.label);
}

} // namespace tavrine
