/*
 * Lays text out into the strings it will draw, one cut line or several wrapped ones, and paints
 * them after an optional symbol. Height, line count and painting all go through laidOut(), which
 * keeps its last result, so what is measured is what is drawn. Changes of text, font or wrapping
 * go through relayOut(), which drops that result and asks the layout for a new size; colour and
 * alignment only need a repaint. SymbolLine supplies the symbol's size, the text's indent and the
 * drawing of a single line.
 */
#include "ui/kit/TextLabel.h"

#include "ui/theme/Legibility.h"
#include "ui/theme/ThemeScope.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace tavrine {
namespace {

// The width a wrapping label asks for at most: wider text takes more lines.
constexpr int wrappedWidthHint = 420;
// The least width a wrapping label takes.
constexpr int wrappedMinimumWidth = 40;

} // namespace

// The lines for one width and font. Text, elide mode and wrapping are not recorded here, so
// whatever changes one of them must reset laid_ itself.
struct TextLabel::Laid {
    int width = -1;
    QFont font;
    QStringList lines;
};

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

// Defined here because the unique_ptr's deleter needs Laid complete, and the header only declares
// it.
TextLabel::~TextLabel() = default;

void TextLabel::relayOut() {
    laid_.reset();
    updateGeometry();
    update();
}

void TextLabel::setContent(const QString& symbol, const QString& text) {
    if (symbol == symbol_ && text == text_)
        return;
    symbol_ = symbol;
    text_ = text;
    setAccessibleName(text);
    relayOut();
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
    if (mode == elide_)
        return;
    elide_ = mode;
    // The size hints do not depend on where the text is cut, so the layout is not asked again.
    laid_.reset();
    update();
}

void TextLabel::setWrapping(bool wrap, int maximumLines) {
    if (wrap == wrap_ && maximumLines == maximumLines_)
        return;
    wrap_ = wrap;
    maximumLines_ = maximumLines;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    // A single line is held to the height of its hint; wrapped text may be given more or less, as
    // its height follows the width.
    policy.setVerticalPolicy(wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setSizePolicy(policy);
    relayOut();
}

void TextLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QColor TextLabel::shownColor() const {
    const ThemeContext theme = ThemeScope::context(this);
    const QColor color = theme.color(color_);
    // The desktop's named colours and its secondary grey are made for plain windows, not for parchment
    // or the rose paper: they always keep body text's contrast; another colour only when asked.
    const std::optional<SystemColor> system = color_.systemColor();
    if (legible_ || (system && system != SystemColor::primary && system != SystemColor::tertiary))
        return legibleOn(color, textBacking(theme));
    return color;
}

// The reference holds until the next call with another width or font, or until relayOut(),
// replaces the kept layout.
const TextLabel::Laid& TextLabel::laidOut(int width) const {
    if (laid_ && laid_->width == width && laid_->font == font())
        return *laid_;
    auto laid = std::make_unique<Laid>();
    laid->width = width;
    laid->font = font();
    const QFontMetricsF metrics(font());
    const qreal room = width - textIndent();
    if (!wrap_) {
        // Room is negative when the label is narrower than its symbol and gap, hence the floor at
        // 0.
        laid->lines.append(metrics.elidedText(text_, elide_, std::max<qreal>(0, room)));
    } else if (!text_.isEmpty() && room > 0) {
        QTextLayout layout(text_, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room);
            const qsizetype end = line.textStart() + line.textLength();
            // With a limit of 2, the second line reaches this with one line stored. If the text
            // goes on past it, everything from its start is joined and cut; if it ends the text,
            // it is added whole below.
            if (maximumLines_ > 0 && laid->lines.size() == maximumLines_ - 1 && end < text_.size()) {
                // The last line allowed takes the rest of the text, cut at its end.
                laid->lines.append(
                    metrics.elidedText(text_.mid(line.textStart()).simplified(), Qt::ElideRight, room));
                break;
            }
            laid->lines.append(text_.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
    }
    laid_ = std::move(laid);
    return *laid_;
}

int TextLabel::lineCount() const {
    return int(shownLines().size());
}

QStringList TextLabel::shownLines(int width) const {
    return laidOut(width).lines;
}

int TextLabel::heightForWidth(int width) const {
    const QFontMetricsF metrics(font());
    // Empty text, or a width with no room beside the symbol, gives no lines but still keeps the
    // height of one.
    const qreal lines = qreal(std::max<qsizetype>(1, laidOut(width).lines.size()));
    return int(std::ceil(std::max(symbolLine().symbolSide(), lines * metrics.lineSpacing())));
}

int TextLabel::naturalWidth() const {
    // The spare pixel keeps rounding from cutting a text that is given just this width.
    return int(std::ceil(textIndent() + QFontMetricsF(font()).horizontalAdvance(text_))) + 1;
}

QSize TextLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    const int width = naturalWidth();
    if (wrap_) {
        // A text of natural width 900 asks for 420 and the height its lines take there; one of 200
        // asks for 200.
        const int shown = std::min(width, wrappedWidthHint);
        return QSize(shown, heightForWidth(shown));
    }
    return QSize(width, int(std::ceil(std::max(symbolLine().symbolSide(), metrics.height()))));
}

QSize TextLabel::minimumSizeHint() const {
    const QFontMetricsF metrics(font());
    const int indent = int(std::ceil(textIndent()));
    // Wrapped text needs a line: the layout asks its height for the width it gives.
    if (wrap_)
        return QSize(indent + wrappedMinimumWidth,
                     int(std::ceil(std::max(symbolLine().symbolSide(), metrics.lineSpacing()))));
    if (text_.isEmpty())
        return QSize(indent, sizeHint().height());
    // Room for the ellipsis and a character on either side of it.
    const int least = indent + int(std::ceil(metrics.horizontalAdvance(u"W\u2026W"_qs)));
    // A text shorter than the sample asks for no more than its own natural width.
    return QSize(std::min(least, sizeHint().width()), sizeHint().height());
}

void TextLabel::changeEvent(QEvent* event) {
    // laidOut() would notice the new font by itself when painting, but the parent layout has to be
    // told that the hints changed.
    if (event->type() == QEvent::FontChange)
        relayOut();
    QWidget::changeEvent(event);
}

void TextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = shownColor();
    const QFontMetricsF metrics(font());
    const QStringList& lines = laidOut(width()).lines;
    const SymbolLine symbol = symbolLine();
    const qreal indent = textIndent();
    const qreal firstLineWidth = lines.isEmpty() ? 0 : metrics.horizontalAdvance(lines.front());
    // Centred text carries its symbol along with its first line.
    const qreal x =
        alignment_ & Qt::AlignHCenter ? std::max<qreal>(0, (width() - indent - firstLineWidth) / 2) : 0;
    // Without text the indent is the symbol alone, with no gap, so a lone symbol of 16 in a width
    // of 100 stands centred at 42; with 40 of text the indent is 20 and the symbol starts at 20.
    if (!wrap_) {
        symbol.paint(painter, QPointF(x, height() / 2.0), lines.isEmpty() ? QString() : lines.front(), color);
        return;
    }
    // Wrapped lines run from the top, the symbol beside the first.
    const qreal side = symbol.symbolSide();
    const qreal lineHeight = metrics.lineSpacing();
    if (side > 0)
        symbol.paint(painter, QPointF(x, std::max(side, lineHeight) / 2), {}, color);
    // The symbol above was painted with empty text, in which case SymbolLine::paint() leaves the
    // painter's font and pen alone.
    painter.setPen(color);
    painter.setFont(font());
    // A symbol taller than the only line pushes that line down to share its middle: side 24 and
    // line height 18 give y = 3, and both are centred on 12.
    qreal y = side > lineHeight && lines.size() == 1 ? (side - lineHeight) / 2 : 0;
    // Each line is centred on its line height, as a single line is on the label's.
    for (const QString& line : lines) {
        qreal lineX = indent;
        if (alignment_ & Qt::AlignHCenter)
            lineX = std::max<qreal>(0, (width() - indent - metrics.horizontalAdvance(line)) / 2) + indent;
        painter.drawText(QRectF(lineX, y, width() - lineX, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
        y += lineHeight;
    }
}

} // namespace tavrine
