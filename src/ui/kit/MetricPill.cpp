/*
 * Shows a symbol, a value and a noun in one row on a capsule sized to fit them. setValue and
 * setCount both go through setContent, which renews the accessible name, the layout and the
 * picture together. The size hint and the paint event take their fonts, gaps and paddings from the
 * same helpers and must add them up alike, or the text would no longer fit the capsule.
 */
#include "ui/kit/MetricPill.h"

#include "ui/kit/Fonts.h"
#include "ui/kit/SymbolLine.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>

#include <cmath>

namespace tavrine {
namespace {

constexpr qreal spacing = 5;
constexpr qreal fontSize = 10;

// metricsFor fills these by position, so the order of the fields matters.
struct Metrics {
    qreal horizontalPadding;
    qreal verticalPadding;
    // Between the symbol and the number.
    qreal symbolSpacing;
    // Past the text's advance, for the last glyph's antialiased edge.
    qreal trailingRoom;
    qreal fillOpacity;
};

Metrics metricsFor(MetricPill::Look look) {
    switch (look) {
    case MetricPill::Look::pill:
        return {9, 6, spacing, 0, 0.07};
    case MetricPill::Look::chip:
        // The chip's symbol and text sit as a text label's do, one point of room after the text included.
        return {8, 5, SymbolLine::spacing, 1, 0.06};
    }
    // Reached only by a value outside the enum. It repeats the pill's numbers, so a change to
    // those belongs in both places.
    return {9, 6, spacing, 0, 0.07};
}

} // namespace

MetricPill::MetricPill(const QString& icon, const QString& label, Look look, QWidget* parent)
    : QWidget(parent)
    , icon_(icon)
    , label_(label)
    , look_(look) {
    setFont(Fonts::caption());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // There is no value yet, so the name is a space and the label until setContent replaces it.
    setAccessibleName(text());
}

void MetricPill::setValue(const QString& value) {
    // The label is passed by reference to the member itself, so setContent must not clear label_
    // before it has read its argument.
    setContent(value, label_);
}

void MetricPill::setCount(std::int64_t count, const QString& noun) {
    setContent(QString::number(count), noun);
}

void MetricPill::setContent(const QString& value, const QString& label) {
    if (value == value_ && label == label_)
        return;
    value_ = value;
    label_ = label;
    setAccessibleName(text());
    // The size policy is fixed, so the layout has to be told to ask for the new hint. The update()
    // after it covers a new text that comes out at the same size.
    updateGeometry();
    update();
}

void MetricPill::setColor(const AppearanceColor& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

QFont MetricPill::valueFont() const {
    return look_ == Look::pill ? Fonts::caption(FontWeight::semibold) : font();
}

qreal MetricPill::valueSpacing() const {
    // The chip's gap is the width of a space in its own font, so the two pieces read as one text.
    return look_ == Look::pill ? spacing : QFontMetricsF(font()).horizontalAdvance(u' ');
}

QSize MetricPill::sizeHint() const {
    const Metrics metrics = metricsFor(look_);
    const qreal side = SymbolRegistry::symbolSide(fontSize);
    // Were the symbol 12 wide, the number 14 and the noun 30, a pill would come to 12 + 5 + 14 + 5
    // + 30 + 0 = 66, and 84 with the padding of 9 on both sides.
    const qreal width = side + metrics.symbolSpacing + QFontMetricsF(valueFont()).horizontalAdvance(value_) +
                        valueSpacing() + QFontMetricsF(font()).horizontalAdvance(label_) +
                        metrics.trailingRoom;
    const qreal height = std::max(side, QFontMetricsF(font()).height());
    return QSize(int(std::ceil(width + 2 * metrics.horizontalPadding)),
                 int(std::ceil(height + 2 * metrics.verticalPadding)));
}

void MetricPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const Metrics metrics = metricsFor(look_);
    const QRectF bounds(rect());
    const QColor fill = theme.system(SystemColor::primary, metrics.fillOpacity);
    fillCapsule(painter, bounds, fill);
    // The capsule's faint shade is one of the boxes the theme's backing already allows for.
    const QColor color = legibleOn(theme.color(color_), textBacking(theme));
    const qreal side = SymbolRegistry::symbolSide(fontSize);
    qreal x = metrics.horizontalPadding;
    SymbolRegistry::paint(painter, QRectF(x, bounds.center().y() - side / 2, side, side), icon_,
                          SymbolWeight::regular, color);
    x += side + metrics.symbolSpacing;
    painter.setPen(color);
    // Draws at x and moves x on past the text and its gap. The point given to drawText is on the
    // baseline, so it lies below the centre by half of ascent minus descent: 10 and 3 put it 3.5
    // lower, with 6.5 of the line above the centre and 6.5 below.
    const auto drawText = [&](const QFont& font, const QString& text, qreal after) {
        const QFontMetricsF fontMetrics(font);
        painter.setFont(font);
        painter.drawText(QPointF(x, bounds.center().y() + (fontMetrics.ascent() - fontMetrics.descent()) / 2),
                         text);
        x += fontMetrics.horizontalAdvance(text) + after;
    };
    drawText(valueFont(), value_, valueSpacing());
    drawText(font(), label_, 0);
}

} // namespace tavrine
