/*
 * Draws a symbol and a line of text centred on a capsule whose look comes wholly from a style
 * value. A subclass feeds it through setContent, which drops the cached measurement and asks for a
 * new layout and repaint; the size hints and the painting then work from the same stored icon,
 * text and style. Text colour and cut text are worked out anew at each paint, so they follow the
 * current theme and width, while the capsule's picture goes through a cache.
 */
#include "ui/badges/CapsuleLabel.h"

#include "ui/kit/CutByDesign.h"
#include "ui/kit/SymbolLine.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/SurfaceCache.h"
#include "ui/theme/ThemeScope.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavrine {

CapsuleLabel::CapsuleLabel(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleLabel::setContent(const QString& icon, const QString& text, const CapsuleLabelStyle& style) {
    // Rows hand their badges the same content result after result.
    if (icon == icon_ && text == text_ && style == style_)
        return;
    icon_ = icon;
    text_ = text;
    style_ = style;
    // The measurement depends on the icon, text and font, so it must go before updateGeometry
    // makes a layout ask for the size hint again; kept, it would give the old content's size.
    content_.reset();
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSizeF CapsuleLabel::contentSize() const {
    // Measured once per content: measuring shapes the text, and every paint needs the size.
    if (content_)
        return *content_;
    const QFontMetricsF metrics(style_.font);
    content_ =
        QSizeF(SymbolLine(icon_, style_.font).indent() + metrics.horizontalAdvance(text_), metrics.height());
    return *content_;
}

void CapsuleLabel::setCutsText(bool cuts) {
    cutsText_ = cuts;
    setSizePolicy(cuts ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCutByDesign(this, cuts);
    updateGeometry();
}

// Room is the width less both paddings and the symbol's indent, held at zero when the label is
// narrower than those. With paddings of 6, no symbol and a width of 53, the text gets 41.
QString CapsuleLabel::shownText() const {
    if (!cutsText_)
        return text_;
    const qreal room =
        width() - style_.padding.left() - style_.padding.right() - SymbolLine(icon_, style_.font).indent();
    return QFontMetricsF(style_.font).elidedText(text_, Qt::ElideRight, std::max<qreal>(0, room));
}

QColor CapsuleLabel::shownForeground() const {
    // The text reads against its own capsule, as it comes out over what the capsule lies on.
    const ThemeContext theme = ThemeScope::context(this);
    return legibleOn(theme.color(style_.foreground), composited(theme.color(style_.fill), backing(theme)));
}

QColor CapsuleLabel::backing(const ThemeContext& theme) const {
    return textBacking(theme);
}

QSize CapsuleLabel::minimumSizeHint() const {
    const QSize whole = sizeHint();
    if (!cutsText_ || text_.isEmpty())
        return whole;
    // Room for a character and the ellipsis.
    const qreal least = SymbolLine(icon_, style_.font).indent() +
                        QFontMetricsF(style_.font).horizontalAdvance(text_.left(1) + u'\u2026') +
                        style_.padding.left() + style_.padding.right() + 1;
    // A very short text can be narrower than its first character with an ellipsis, so the minimum
    // is capped at the whole size and never exceeds the size hint.
    return QSize(std::min(whole.width(), int(std::ceil(least))), whole.height());
}

QSize CapsuleLabel::sizeHint() const {
    const QSizeF content = contentSize();
    // Rounding to the nearest pixel can lose almost half a pixel, which the extra one at the right
    // makes up: 40.4 of content and 12 of padding give 52.4, then 52, then 53. Without it, a label
    // that cuts its text could do so at its own preferred width.
    return QSizeF(content.width() + style_.padding.left() + style_.padding.right(),
                  content.height() + style_.padding.top() + style_.padding.bottom())
        .toSize()
        .grownBy(QMargins(0, 0, 1, 0));
}

void CapsuleLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const QRectF bounds = rect();
    const QColor fill = theme.color(style_.fill);
    const QColor border = style_.border ? theme.color(*style_.border) : QColor();
    // The key has to name each value the drawing below uses besides the area; one left out would
    // let a picture of another style be reused.
    PictureKey key(u"capsuleLabel");
    key << fill << border << double(style_.borderWidth);
    paintCachedPicture(painter, bounds, key, [&](QPainter& picture, const QRectF& area) {
        fillCapsule(picture, area, fill);
        if (border.isValid())
            strokeCapsule(picture, area, border, StrokeStyle::inner(style_.borderWidth));
    });

    const QColor foreground = shownForeground();
    const QString shown = shownText();
    const SymbolLine line(icon_, style_.font);
    // What is shown, centred: a cut text fills the room between the paddings.
    const qreal contentWidth = shown == text_
                                   ? contentSize().width()
                                   : line.indent() + QFontMetricsF(style_.font).horizontalAdvance(shown);
    line.paint(painter, QPointF(bounds.center().x() - contentWidth / 2, bounds.center().y()), shown,
               foreground);
}

} // namespace tavrine
