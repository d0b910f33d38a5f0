/*
 * Sizes and paints a symbol with one line of text after it, both in one theme colour. The setters
 * return early when nothing changes; otherwise they store the value and ask for a repaint, and new
 * content also asks the layout for a new size. Painting looks the colour up in the current theme,
 * draws the symbol, then cuts the text to the room left and keeps the cut text for the next paint.
 */
#include "ui/kit/SymbolLabel.h"

#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"

#include <QFontInfo>
#include <QPainter>

#include <cmath>

namespace tavrine {

namespace {

// Between a label's symbol and its text.
constexpr qreal iconSpacing = 4;

} // namespace

SymbolLabel::SymbolLabel(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SymbolLabel::setContent(const QString& symbol, const QString& text) {
    if (symbol == symbol_ && text == text_)
        return;
    symbol_ = symbol;
    text_ = text;
    // Painting checks the kept text against room and font only, so a change of text has to drop it
    // here.
    elided_.reset();
    setAccessibleName(text);
    updateGeometry();
    update();
}

void SymbolLabel::setColor(const AppearanceColor& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

qreal SymbolLabel::symbolSide() const {
    return symbol_.isEmpty() ? 0 : SymbolRegistry::symbolSide(QFontInfo(font()).pixelSize());
}

QSize SymbolLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    const qreal side = symbolSide();
    // A symbol of 16 and a text of 50.3 need 16 + 4 + 50.3 = 70.3, rounded up to 71, plus a spare
    // pixel: 72. At that width the text has room for 52 and is not cut.
    const qreal width = (side > 0 ? side + iconSpacing : 0) + metrics.horizontalAdvance(text_);
    return QSize(int(std::ceil(width)) + 1, int(std::ceil(std::max(side, metrics.height()))));
}

// Only the symbol and its gap are held; the text may be cut down to nothing.
QSize SymbolLabel::minimumSizeHint() const {
    const qreal side = symbolSide();
    return QSize(int(std::ceil(side > 0 ? side + iconSpacing : 0)), sizeHint().height());
}

void SymbolLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const QColor color = theme.color(color_);
    const qreal side = symbolSide();
    qreal x = 0;
    if (side > 0) {
        SymbolRegistry::paint(painter, QRectF(0, (height() - side) / 2, side, side), symbol_,
                              symbolWeight(QFont::Weight(font().weight())), color);
        x = side + iconSpacing;
    }
    // The cut text is kept for its width and font: cutting it shapes it, and the label repaints
    // with every row it stands in.
    const qreal room = std::max<qreal>(0, width() - x);
    if (!elided_ || elided_->room != room || elided_->font != font()) {
        elided_ = Elided{room, font(), QFontMetricsF(font()).elidedText(text_, Qt::ElideRight, room)};
    }
    const QString& shown = elided_->text;
    painter.setPen(color);
    painter.drawText(QRectF(x, 0, width() - x, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace tavrine
