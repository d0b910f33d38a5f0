/*
 * Draws a resolved badge in two layers: a background chosen by the theme preset, and an icon with
 * its label centred on top. The free functions do all the measuring and painting, so a pill can be
 * painted without a widget; BadgePill only holds the badge and font preset and calls them from
 * paintEvent. The background goes through a picture cache keyed by preset and colours, and label
 * fitting has a cache of its own. The foreground is worked out separately and passed in, so a
 * caller that uses paintBadgePill directly must supply it.
 */
#include "ui/badges/BadgePill.h"
#include "ui/kit/CutByDesign.h"

#include "core/appearance/BadgePillBackground.h"
#include "ui/badges/BadgeGlyphView.h"
#include "ui/badges/BadgeImage.h"
#include "ui/badges/ShieldBadgeShape.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/SurfaceCache.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace tavrine {
namespace {

constexpr qreal imageSide = 24;
constexpr qreal glyphFontSize = 12;

bool hasLoadableImage(const ResolvedBadge& badge) {
    // The check renders a small 16 pixel copy through the image cache, separate from the entry the
    // pill later draws, so repeated checks do not decode the file again.
    return badge.imageIconURL && BadgeImage::loads(*badge.imageIconURL);
}

QPainterPath backgroundShape(const BadgePillBackground& background, const QRectF& rect) {
    switch (background.shape) {
    case BadgePillBackground::Shape::capsule:
        return capsule(rect);
    case BadgePillBackground::Shape::roundedRectangle:
        return continuousRoundedRect(rect, background.cornerRadius);
    case BadgePillBackground::Shape::shield:
        return shieldBadgePath(rect);
    }
    return {};
}

} // namespace

QSizeF badgePillSize(const ResolvedBadge& badge) {
    // The height follows the presence of an image path, not whether it loads: a badge whose image
    // is missing is still 28 high, with its glyph centred in that.
    return {badgePillWidth, badge.imageIconURL ? 28.0 : 24.0};
}

QFont badgePillLabelFont(const QString& label, AppFontPreset fontPreset, qreal width) {
    QFont font;
    // Stops at the largest size that fits. When none does, the loop runs out with the 7 point
    // font, and the caller has to elide the text.
    for (int size = 10; size >= 7; --size) {
        font = toQFont(AppFontResolver::font(fontPreset, size, FontWeight::bold));
        if (QFontMetricsF(font).horizontalAdvance(label) <= width)
            break;
    }
    return font;
}

qreal badgeIconWidth(const ResolvedBadge& badge) {
    // Must make the same choice as paintBadgeIcon, or the label would be placed for a picture of
    // another width than the one drawn.
    if (hasLoadableImage(badge))
        return imageSide;
    return badgeGlyphSize(badge.icon, glyphFontSize).width();
}

void paintBadgeIcon(QPainter& painter, const QRectF& rect, const ResolvedBadge& badge, const QColor& color) {
    if (badge.imageIconURL) {
        const QRectF frame(rect.center() - QPointF(imageSide / 2, imageSide / 2),
                           QSizeF(imageSide, imageSide));
        // An invalid colour means no tint, so an image that is not a template keeps its own
        // colours.
        if (BadgeImage::paint(painter, frame, *badge.imageIconURL, badge.imageIsTemplate ? color : QColor()))
            return;
    }
    // Reached both without an image path and when the image fails to load.
    paintBadgeGlyph(painter, rect, badge.icon, glyphFontSize, color);
}

void paintBadgePillBackground(QPainter& painter, const QRectF& rect, AppThemePreset preset,
                              const ThemeContext& theme, const AppearanceColor& color) {
    const BadgePillBackground background = badgePillBackground(preset, color);
    const QPainterPath shape = backgroundShape(background, rect);
    if (background.fillGradientEnd) {
        // Runs from corner to corner, so both ends of the fill show on the pill.
        QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
        gradient.setColorAt(0, theme.color(background.fill));
        gradient.setColorAt(1, theme.color(*background.fillGradientEnd));
        painter.fillPath(shape, gradient);
    } else {
        painter.fillPath(shape, theme.color(background.fill));
    }
    const QColor outline = theme.color(background.outlineColor);
    switch (background.outline) {
    case BadgePillBackground::Outline::none:
        break;
    case BadgePillBackground::Outline::inner: {
        const qreal width = background.outlineWidth;
        // An inner outline needs a path of its own, built from an inset rectangle with a matching
        // corner radius; a centred one strokes the very path that was filled.
        const QRectF inner = innerStrokeRect(rect, width);
        const QPainterPath path =
            background.shape == BadgePillBackground::Shape::capsule
                ? capsule(inner)
                : continuousRoundedRect(inner, innerStrokeRadius(background.cornerRadius, width));
        painter.strokePath(path, strokePen(outline, StrokeStyle::inner(width)));
        break;
    }
    case BadgePillBackground::Outline::centred:
        painter.strokePath(shape, strokePen(outline, StrokeStyle::centred(background.outlineWidth)));
        break;
    }
    if (const auto& mark = background.mark) {
        // The inset is measured from the edge the mark belongs to. On a pill from 0 to 84, a mark
        // 3 wide with an inset of 6 starts at 75 when trailing and at 6 otherwise.
        const qreal x =
            mark->trailing ? rect.right() - mark->insetX - mark->width : rect.left() + mark->insetX;
        painter.fillRect(QRectF(x, rect.top() + mark->insetY, mark->width, mark->height),
                         theme.color(mark->color));
    }
}

namespace {

// The label as the pill shows it: its font, shrunk to fit, and its text, cut off when even the
// smallest size does not fit.
struct FittedLabel {
    QFont font;
    QString text;
    qreal width = 0;
};

// Fitting measures the label at up to four sizes, and every row shows a pill: a label is fitted once.
FittedLabel fittedLabel(const QString& label, AppFontPreset fontPreset, qreal room) {
    static QHash<QString, FittedLabel> fitted;
    // Everything the fit depends on is in the key; the separator character keeps a label ending in
    // digits from running into the preset number.
    const QString key = label + u'\x1f' + QString::number(int(fontPreset)) + u'\x1f' + QString::number(room);
    if (const auto found = fitted.constFind(key); found != fitted.cend())
        return *found;
    // Emptying the whole table bounds its size; the labels still in use are simply measured again.
    // Results are returned by value, so none of them points into the cleared table.
    if (fitted.size() >= 256)
        fitted.clear();
    FittedLabel result;
    result.font = badgePillLabelFont(label, fontPreset, room);
    const QFontMetricsF metrics(result.font);
    result.text = metrics.elidedText(label, Qt::ElideRight, room);
    // Rounded up so that the text box is not narrower than the text.
    result.width = std::ceil(metrics.horizontalAdvance(result.text));
    fitted.insert(key, result);
    return result;
}

} // namespace

QColor badgePillForeground(const ResolvedBadge& badge, const ThemeContext& theme) {
    // The badge's own colour, deepened or lightened just enough to read on its fill over a row; a
    // gradient fill is read at both its ends.
    const BadgePillBackground background = badgePillBackground(theme.preset(), badge.color);
    const QColor under = textBacking(theme);
    // The fill may be translucent, so it is first laid over the row's backing. The gradient's
    // second end then starts from the colour found here, not from the badge colour, so the first
    // adjustment carries over.
    QColor foreground = legibleOn(theme.color(badge.color), composited(theme.color(background.fill), under));
    if (background.fillGradientEnd)
        foreground = legibleOn(foreground, composited(theme.color(*background.fillGradientEnd), under));
    return foreground;
}

void paintBadgePillContent(QPainter& painter, const QRectF& rect, const ResolvedBadge& badge,
                           AppFontPreset fontPreset, const QColor& foreground) {
    const qreal iconWidth = badgeIconWidth(badge);
    // The label gets what the icon leaves of the pill; it shrinks, then is cut off.
    const qreal labelRoom = std::max(qreal(0), rect.width() - iconWidth - badgePillSpacing - 8);
    const FittedLabel label = fittedLabel(badge.label, fontPreset, labelRoom);
    // Without label text the gap is dropped too, so the icon sits in the middle. With a 24 wide
    // image and a label of 40 the content is 69 wide and starts 7.5 from the left of an 84 wide
    // pill.
    const qreal contentWidth = iconWidth + (label.text.isEmpty() ? 0 : badgePillSpacing + label.width);
    const qreal left = rect.center().x() - contentWidth / 2;
    const QRectF iconRect(left, rect.top(), iconWidth, rect.height());
    paintBadgeIcon(painter, iconRect, badge, foreground);
    painter.setFont(label.font);
    painter.setPen(foreground);
    // One extra unit of width guards the last letter against rounding.
    painter.drawText(QRectF(iconRect.right() + badgePillSpacing, rect.top(), label.width + 1, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label.text);
}

void paintBadgePill(QPainter& painter, const QRectF& rect, const ResolvedBadge& badge,
                    AppFontPreset fontPreset, const ThemeContext& theme, const QColor& foreground) {
    const BadgePillBackground background = badgePillBackground(theme.preset(), badge.color);
    // The background's shapes are kept as a picture; a colour names it, whatever token it came from.
    PictureKey key(u"badgePill");
    // Whatever changes the background's look has to be part of this key, or a picture made for
    // another badge would be shown. The preset stands for shape, outline and mark geometry, and an
    // invalid colour holds the place of a missing gradient end or mark.
    key << qint64(theme.preset()) << theme.color(background.fill)
        << (background.fillGradientEnd ? theme.color(*background.fillGradientEnd) : QColor())
        << theme.color(background.outlineColor)
        << (background.mark ? theme.color(background.mark->color) : QColor());
    paintCachedPicture(painter, rect, key, [&](QPainter& picture, const QRectF& area) {
        paintBadgePillBackground(picture, area, theme.preset(), theme, badge.color);
    });
    // Drawn afresh at each paint, outside the cached picture, so badges with different icons and
    // labels can share one background.
    paintBadgePillContent(painter, rect, badge, fontPreset, foreground);
}

BadgePill::BadgePill(const ResolvedBadge& badge, AppFontPreset fontPreset, QWidget* parent)
    : QWidget(parent)
    , badge_(badge)
    , fontPreset_(fontPreset) {
    setObjectName(u"badgePill"_qs);
    // A long label shrinks, then is cut on its one line.
    setCutByDesign(this);
    setAccessibleName(badge.label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BadgePill::setBadge(const ResolvedBadge& badge) {
    badge_ = badge;
    setAccessibleName(badge.label);
    // A badge with an image is 28 high and one without is 24, so the layout has to ask for the
    // size again.
    updateGeometry();
    update();
}

void BadgePill::setFontPreset(AppFontPreset fontPreset) {
    fontPreset_ = fontPreset;
    // The pill's size does not depend on the font, so a repaint is enough.
    update();
}

QSize BadgePill::sizeHint() const {
    return badgePillSize(badge_).toSize();
}

void BadgePill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    // Theme and foreground are taken anew at each paint, so a theme change needs only a repaint.
    paintBadgePill(painter, rect(), badge_, fontPreset_, theme, badgePillForeground(badge_, theme));
}

} // namespace tavrine
