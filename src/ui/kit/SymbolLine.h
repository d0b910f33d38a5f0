#pragma once

// A symbol and one line of text beside it, measured and drawn alike by every label that shows one:
// the symbol as tall as the font asks, a gap, then the text, both centred on the same middle.

#include <QFont>
#include <QString>

class QColor;
class QPainter;
class QPointF;

namespace tavrine {

class SymbolLine {
public:
    // Between the symbol and the text; a symbol alone leaves the gap after it to its layout.
    static constexpr int spacing = 4;

    SymbolLine(const QString& symbol, const QFont& font);

    // 0 without a symbol.
    qreal symbolSide() const { return side_; }
    // Where text after the symbol starts.
    qreal indent(bool withText = true) const { return side_ > 0 && withText ? side_ + spacing : side_; }

    // Draws the symbol, then `text`, from `start`, the line's left end on its middle.
    void paint(QPainter& painter, const QPointF& start, const QString& text, const QColor& color) const;

private:
    QString symbol_;
    QFont font_;
    qreal side_;
};

} // namespace tavrine
