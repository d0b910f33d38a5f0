/*
 * Shows a symbol, a value and a label in one row on a capsule sized to fit them. setValue and
 * setCount both go through setContent, which keeps the accessible name, the size and the picture
 * in step with the text. sizeHint and paintEvent add up the same widths in the same order, so a
 * change to the spacing or a font has to reach both.
 */
#include "ui/settings/MetricPill.h"

#include "model/CountedNoun.h"
#include "ui/kit/Fonts.h"
#include "ui/theme/Contrast.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>

#include <cmath>

namespace tavrine {
namespace {

constexpr qreal spacing = 5;
constexpr qreal horizontalPadding = 9;
constexpr qreal verticalPadding = 6;
constexpr qreal fontSize = 10;

QFont valueFont() {
    return Fonts::caption(FontWeight::semibold);
}

} // namespace

MetricPill::MetricPill(const QString& icon, const QString& value, const QString& label, QWidget* parent)
    : QWidget(parent)
    , icon_(icon)
    , value_(value)
    , label_(label) {
    setFont(Fonts::caption());
    // Fixed both ways: the pill gets exactly its size hint and is not stretched by a layout.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

void MetricPill::setValue(const QString& value) {
    setContent(value, label_);
}

void MetricPill::setCount(std::int64_t count, const QString& singular, const QString& plural) {
    setContent(QString::number(count), nounFor(count, singular, plural));
}

void MetricPill::setContent(const QString& value, const QString& label) {
    if (value == value_ && label == label_)
        return;
    value_ = value;
    label_ = label;
    setAccessibleName(text());
    // The hint depends on the text, so the layout has to ask for it again before the repaint is of
    // use.
    updateGeometry();
    update();
}

void MetricPill::setColor(const AppearanceColor& color) {
    if (color == color_)
        return;
    color_ = color;
    // A colour does not alter the size, so a repaint is enough.
    update();
}

QSize MetricPill::sizeHint() const {
    const qreal side = SymbolRegistry::symbolSide(fontSize);
    const qreal width = side + spacing + QFontMetricsF(valueFont()).horizontalAdvance(value_) + spacing +
                        QFontMetricsF(font()).horizontalAdvance(label_);
    const qreal height = std::max(side, QFontMetricsF(font()).height());
    // Rounded up so that the last glyph is not clipped: a content width of 60.2 gives 60.2 + 18 =
    // 78.2, hence 79.
    return QSize(int(std::ceil(width + 2 * horizontalPadding)), int(std::ceil(height + 2 * verticalPadding)));
}

void MetricPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const QRectF bounds(rect());
    fillCapsule(painter, bounds, theme.system(SystemColor::primary, 0.07));
    const QColor color = legibleOn(theme.color(color_), textSurface(theme));
    const qreal side = SymbolRegistry::symbolSide(fontSize);
    qreal x = horizontalPadding;
    SymbolRegistry::paint(painter, QRectF(x, bounds.center().y() - side / 2, side, side), icon_,
                          SymbolWeight::regular, color);
    x += side + spacing;
    painter.setPen(color);
    // Draws one text centred on its baseline and moves x past it, so the calls below must stay in
    // reading order.
    const auto drawText = [&](const QFont& font, const QString& text) {
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.drawText(QPointF(x, bounds.center().y() + (metrics.ascent() - metrics.descent()) / 2), text);
        x += metrics.horizontalAdvance(text) + spacing;
    };
    drawText(valueFont(), value_);
    drawText(font(), label_);
}

} // namespace tavrine
