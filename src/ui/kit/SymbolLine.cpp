/*
 * Measures a symbol once for a font, then paints it and its text about one shared middle, with the
 * text starting at the same indent that callers measure with.
 */
#include "ui/kit/SymbolLine.h"

#include "ui/theme/SymbolRegistry.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>

namespace tavrine {

// QFontInfo gives a pixel size even for a font set in points, where QFont::pixelSize() would
// return -1.
SymbolLine::SymbolLine(const QString& symbol, const QFont& font)
    : symbol_(symbol)
    , font_(font)
    , side_(symbol.isEmpty() ? 0 : SymbolRegistry::symbolSide(QFontInfo(font).pixelSize())) {}

void SymbolLine::paint(QPainter& painter, const QPointF& start, const QString& text,
                       const QColor& color) const {
    if (side_ > 0) {
        SymbolRegistry::paint(painter, QRectF(start.x(), start.y() - side_ / 2, side_, side_), symbol_,
                              symbolWeight(QFont::Weight(font_.weight())), color);
    }
    if (text.isEmpty())
        return;
    const QFontMetricsF metrics(font_);
    painter.setFont(font_);
    painter.setPen(color);
    // Drawing at a point takes the text's baseline: with the middle at 10, a height of 16 and an
    // ascent of 12, it lies at 10 - 8 + 12 = 14.
    painter.drawText(QPointF(start.x() + indent(), start.y() - metrics.height() / 2 + metrics.ascent()),
                     text);
}

} // namespace tavrine
