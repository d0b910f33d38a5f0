#pragma once

// Symbol images by the names the interface uses ("terminal.fill", "checkmark.circle"), drawn from
// bundled SVG icons (resources/symbols, mapped by symbols.tsv) and tinted in the colour they are
// drawn in. A name the table does not map, or whose icon file is missing, is no symbol: callers then
// draw their lettering or nothing.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QStringView>

class QPainter;

namespace tavrine {

enum class SymbolWeight { regular, bold };

// Symbols follow the text weight they stand beside: bold and heavier take the bold icons.
SymbolWeight symbolWeight(QFont::Weight weight);

namespace SymbolRegistry {

bool contains(QStringView name);

// The side of the square a symbol takes at a font size: a little more than the size, as a glyph's
// line box is.
qreal symbolSide(qreal fontSize);

// The symbol tinted in `color`, `side` points square at the device pixel ratio; cached by all of
// these. Null for an unknown name.
QImage image(QStringView name, qreal side, SymbolWeight weight, const QColor& color, qreal devicePixelRatio);

// Draws the symbol centred in `rect`, in the largest square that fits. Returns false (drawing
// nothing) for an unknown name.
bool paint(QPainter& painter, const QRectF& rect, QStringView name, SymbolWeight weight, const QColor& color);

// Draws it at a font size, centred on `rect`'s centre.
bool paintAtFontSize(QPainter& painter, const QRectF& rect, QStringView name, qreal fontSize,
                     SymbolWeight weight, const QColor& color);

} // namespace SymbolRegistry

} // namespace tavrine
