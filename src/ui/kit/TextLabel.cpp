#include "ui/kit/TextLabel.h"

#include "ui/kit/ReadableColors.h"
#include "ui/theme/Contrast.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace tavrine {

TextLabel::TextLabel(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

TextLabel::TextLabel(const QString& symbol, const QString& text, const QFont& font,
                     const AppearanceColor& color, QWidget* parent)
    : TextLabel(parent) {
    setFont(font);
    color_ = color;
    setContent(symbol, text);
}

void TextLabel::setContent(const QString& symbol, const QString& text) {
    if (symbol == symbol_ && text == text_)
        return;
    symbol_ = symbol;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void TextLabel::setColor(const AppearanceColor& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void TextLabel::setLegible(bool legible) {
    legible_ = legible;
    update();
}

void TextLabel::setElideMode(Qt::TextElideMode mode) {
    elide_ = mode;
    update();
}

void TextLabel::setWrapping(bool wrap, int maximumLines) {
    wrap_ = wrap;
    maximumLines_ = maximumLines;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

void TextLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QColor TextLabel::shownColor() const {
    const ThemeContext theme = ThemeScope::context(this);
    const QColor color = theme.color(color_);
    if (!legible_)
        return color;
    // A faint colour is mostly its surface: only its solid equivalent can be darkened or lightened.
    return legibleOn(color.alphaF() < 1 ? surfaceWith(color, theme) : color, textSurface(theme));
}

qreal TextLabel::symbolSide() const {
    return symbol_.isEmpty() ? 0
                             : SymbolRegistry::symbolSide(font().pixelSize() > 0 ? font().pixelSize() : 13);
}

qreal TextLabel::textIndent() const {
    const qreal side = symbolSide();
    return side > 0 ? side + (text_.isEmpty() ? 0 : symbolSpacing) : 0;
}

QStringList TextLabel::layOut(qreal width) const {
    const QFontMetricsF metrics(font());
    const qreal available = std::max<qreal>(1, width - textIndent());
    if (!wrap_)
        return {metrics.elidedText(text_, elide_, available)};
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(available);
        if (maximumLines_ > 0 && lines.size() == maximumLines_ - 1) {
            // The last line allowed takes the rest of the text, cut at its end.
            lines.append(
                metrics.elidedText(text_.mid(line.textStart()).simplified(), Qt::ElideRight, available));
            break;
        }
        lines.append(text_.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

int TextLabel::lineCount() const {
    return int(layOut(width()).size());
}

QStringList TextLabel::shownLines() const {
    return layOut(width());
}

int TextLabel::heightForWidth(int width) const {
    const QFontMetricsF metrics(font());
    const qreal lines = qreal(layOut(width).size());
    return int(std::ceil(std::max(symbolSide(), lines * metrics.lineSpacing())));
}

QSize TextLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    const qreal width = textIndent() + metrics.horizontalAdvance(text_);
    return QSize(int(std::ceil(width)) + 1, int(std::ceil(std::max(symbolSide(), metrics.height()))));
}

QSize TextLabel::minimumSizeHint() const {
    if (wrap_)
        return QSize(int(std::ceil(textIndent())) + 40, heightForWidth(int(textIndent()) + 40));
    return QSize(int(std::ceil(textIndent())), sizeHint().height());
}

void TextLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void TextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = shownColor();
    const QFontMetricsF metrics(font());
    const QStringList lines = layOut(width());
    const qreal lineHeight = metrics.lineSpacing();
    const qreal textHeight = lines.size() * lineHeight;
    const qreal top = wrap_ ? 0 : (height() - std::max(textHeight, symbolSide())) / 2;
    const qreal side = symbolSide();
    const qreal indent = textIndent();
    const qreal firstLineWidth = lines.isEmpty() ? 0 : metrics.horizontalAdvance(lines.front());
    // Centred text carries its symbol along with its first line.
    const qreal x =
        alignment_ & Qt::AlignHCenter ? std::max<qreal>(0, (width() - indent - firstLineWidth) / 2) : 0;
    if (side > 0) {
        // The symbol stands beside the first line.
        const qreal symbolTop = top + (std::min(lineHeight, std::max(textHeight, side)) - side) / 2;
        SymbolRegistry::paint(painter, QRectF(x, std::max<qreal>(0, symbolTop), side, side), symbol_,
                              symbolWeight(QFont::Weight(font().weight())), color);
    }
    painter.setPen(color);
    painter.setFont(font());
    qreal y = top + (side > lineHeight && lines.size() == 1 ? (side - lineHeight) / 2 : 0);
    for (const QString& line : lines) {
        qreal lineX = indent;
        if (alignment_ & Qt::AlignHCenter)
            lineX = std::max<qreal>(0, (width() - indent - metrics.horizontalAdvance(line)) / 2) + indent;
        painter.drawText(QPointF(lineX, y + metrics.ascent()), line);
        y += lineHeight;
    }
}

} // namespace tavrine
