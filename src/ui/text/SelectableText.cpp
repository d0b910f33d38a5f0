#include "ui/text/SelectableText.h"
#include "ui/kit/CutByDesign.h"

#include "ui/text/HighlightedText.h"
#include "ui/theme/Legibility.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTextLine>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tavrine {

namespace {

// QTextLayout lays out one paragraph: the text's line breaks become line separators, one character
// for one, so that ranges and selections keep their offsets. A carriage return before a line feed
// becomes a zero-width space, and so do the breaks that end the text, which would only add empty
// lines at the bottom.
QString laidOutText(const QString& text) {
    QString laid = text;
    qsizetype end = laid.size();
    while (end > 0 && (laid[end - 1] == u'\n' || laid[end - 1] == u'\r'))
        laid[--end] = QChar(0x200B);
    for (qsizetype i = 0; i < end; ++i) {
        if (laid[i] == u'\n')
            laid[i] = QChar::LineSeparator;
        else if (laid[i] == u'\r')
            laid[i] = i + 1 < laid.size() && laid[i + 1] == u'\n' ? QChar(0x200B) : QChar::LineSeparator;
    }
    return laid;
}

} // namespace

qreal SelectableTextMetrics::height(qreal usedHeight, qreal maxHeight) {
    return std::min(maxHeight, std::max(minimumHeight, usedHeight + heightPadding));
}

struct SelectableText::Laid {
    QTextLayout layout;
    ThemeContext theme;
    QColor color;   // the text's, as it reads on what the view lies on
    Breaking lines; // what the layout's lines are broken for now
    // Drawing a line that ends after a soft hyphen marks the hyphen's glyph as shown, and that mark
    // would stay where the line no longer ends: such a text is shaped again for each width.
    bool breaksAgain = true;
};

bool SelectableText::Breaking::serves(int forWidth, qreal forDepth) const {
    return width == forWidth && (complete || depth >= forDepth);
}

SelectableText::SelectableText(QWidget* parent)
    : SelectableTextView(parent) {
    // Text taller than the maximum height scrolls inside the view, which shows no scroll bar.
    setCutByDesign(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    font_ = font();
}

void SelectableText::setText(const QString& text, const SearchHighlight& highlight) {
    setText(text, highlight.matchRanges(text));
}

void SelectableText::setText(const QString& text, std::vector<text::TextRange> ranges) {
    if (text == text_ && ranges == ranges_)
        return;
    const bool textDiffers = text != text_;
    text_ = text;
    ranges_ = std::move(ranges);
    setAccessibleName(text_);
    scroll_ = 0;
    depth_ = 0;
    if (textDiffers)
        textChanged();
    contentChanged();
}

void SelectableText::setTextFont(const QFont& font) {
    if (font == font_)
        return;
    font_ = font;
    contentChanged();
}

void SelectableText::setTextColor(const AppearanceColor& color) {
    if (color == textColor_)
        return;
    textColor_ = color;
    laid_.reset();
    update();
}

void SelectableText::setBackgroundColor(const AppearanceColor& color) {
    background_ = color;
    laid_.reset();
    update();
}

void SelectableText::setBacking(const AppearanceColor& fill) {
    if (fill == backing_)
        return;
    backing_ = fill;
    laid_.reset();
    update();
}

void SelectableText::setMaxHeight(qreal maxHeight) {
    if (maxHeight == maxHeight_)
        return;
    maxHeight_ = maxHeight;
    updateGeometry();
}

void SelectableText::contentChanged() {
    laid_.reset();
    updateGeometry();
    update();
}

qreal SelectableText::wantedDepth() const {
    // Only as many lines as the view can show (or has been scrolled to) are laid out: a long note
    // would otherwise be shaped whole on every keystroke that shows it.
    return std::max(maxHeight_, depth_) + SelectableTextMetrics::heightPadding;
}

const SelectableText::Laid* SelectableText::keptLayout() const {
    return laid_ && laid_->theme == ThemeScope::context(this) ? laid_.get() : nullptr;
}

const SelectableText::Laid& SelectableText::laidOut(int width) const {
    const qreal depth = wantedDepth();
    const Laid* kept = keptLayout();
    if (kept && kept->lines.serves(width, depth))
        return *kept;
    if (!kept || !kept->breaksAgain) {
        const ThemeContext theme = ThemeScope::context(this);
        auto laid = std::make_unique<Laid>();
        laid->theme = theme;
        laid->breaksAgain = !text_.contains(QChar::SoftHyphen);
        // Rows and cards hold the view, under the fill it lies on and its own background.
        const QColor under =
            composited(theme.color(background_), composited(theme.color(backing_), textBacking(theme)));
        const QColor color = legibleOn(theme.color(textColor_), under);
        const QColor highlight = theme.color(theme.tokens.highlightFill);
        laid->color = color;
        // Kept glyphs: without them the text would be shaped again each time it is drawn or its
        // lines are broken for another width.
        laid->layout.setCacheEnabled(true);
        laid->layout.setText(laidOutText(text_));
        laid->layout.setFont(font_);
        laid->layout.setFormats(
            highlightFormats(ranges_, font_, highlight, legibleOn(color, composited(highlight, under))));
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        laid->layout.setTextOption(option);
        // The layout is begun once and never ended: ending it would only mark it finished, after
        // which it could not be broken into lines again without being shaped again.
        laid->layout.beginLayout();
        if (!kept)
            heights_ = {};
        laid_ = std::move(laid);
    } else {
        laid_->layout.clearLayout();
    }
    Breaking& lines = laid_->lines;
    lines.width = width;
    lines.depth = depth;
    lines.complete = true;
    const qreal lineWidth = std::max<qreal>(1, width - 2 * SelectableTextMetrics::horizontalInset);
    qreal y = 0;
    for (QTextLine line = laid_->layout.createLine(); line.isValid(); line = laid_->layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        if (y > depth) {
            lines.complete = line.textStart() + line.textLength() >= text_.size();
            break;
        }
    }
    lines.usedHeight = text_.isEmpty() ? 0 : y;
    // The newest first; the oldest goes.
    std::rotate(heights_.rbegin(), heights_.rbegin() + 1, heights_.rend());
    heights_.front() = lines;
    return *laid_;
}

qreal SelectableText::usedHeight(int width) const {
    // Layouts ask for a height at a few widths before they settle on one: those heights are kept,
    // so that going back to one of them breaks no lines.
    if (keptLayout()) {
        const qreal depth = wantedDepth();
        for (const Breaking& kept : heights_) {
            if (kept.serves(width, depth))
                return kept.usedHeight;
        }
    }
    return laidOut(width).lines.usedHeight;
}

int SelectableText::heightForWidth(int width) const {
    return int(std::ceil(SelectableTextMetrics::height(usedHeight(width), maxHeight_)));
}

QSize SelectableText::sizeHint() const {
    // Without a width offered, the text asks for 520 points.
    const int width = this->width() > 0 && testAttribute(Qt::WA_Resized) ? this->width() : 520;
    return QSize(width, heightForWidth(width));
}

QSize SelectableText::minimumSizeHint() const {
    return QSize(0, int(SelectableTextMetrics::minimumHeight));
}

const QTextLayout& SelectableText::textLayout() const {
    return laidOut(width()).layout;
}

QString SelectableText::copiedText(int start, int end) const {
    // The text as given, with its own line breaks.
    return text_.mid(start, end - start);
}

QPointF SelectableText::textOrigin() const {
    return QPointF(SelectableTextMetrics::horizontalInset, SelectableTextMetrics::verticalInset - scroll_);
}

void SelectableText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Laid& laid = laidOut(width());
    const QColor background = laid.theme.color(background_);
    if (background.alpha() > 0)
        painter.fillRect(rect(), background);
    if (text_.isEmpty())
        return;
    painter.setPen(laid.color);
    painter.setClipRect(rect());
    if (scroll_ > 0 || !drawEnded(painter, laid))
        drawText(painter);
}

bool SelectableText::drawEnded(QPainter& painter, const Laid& laid) const {
    // Text taller than the view ends, until it is scrolled, with its last whole line cut by an
    // ellipsis: a line half shown, or a paragraph stopping mid-sentence, reads as if that were all.
    const QTextLayout& layout = laid.layout;
    const QPointF origin = textOrigin();
    const qreal bottom = height() - 1;
    int last = -1;
    for (int i = 0; i < layout.lineCount(); ++i) {
        if (origin.y() + layout.lineAt(i).y() + layout.lineAt(i).height() > bottom)
            break;
        last = i;
    }
    const bool overflows = layout.lineCount() > last + 1 || !laid.lines.complete;
    if (!overflows || last < 0)
        return false;
    const QTextLine line = layout.lineAt(last);
    const QFontMetricsF metrics(font_);
    const QString ellipsis = u"\u2026"_qs;
    // Where the ellipsis starts: after the line's own text, trailing blanks and breaks dropped, or
    // earlier where the line leaves no room for it.
    const QString shownText = layout.text();
    int end = line.textStart() + line.textLength();
    while (end > line.textStart() && shownText.at(end - 1).isSpace())
        --end;
    const qreal room = line.width() - metrics.horizontalAdvance(ellipsis);
    while (end > line.textStart() && line.cursorToX(end) > room)
        --end;
    const qreal cut = origin.x() + line.cursorToX(end);
    const qreal lineTop = origin.y() + line.y();
    QRegion shown(QRect(0, 0, width(), int(std::floor(lineTop))));
    shown += QRect(0, int(std::floor(lineTop)), int(std::ceil(cut)), int(std::ceil(line.height())));
    painter.save();
    painter.setClipRegion(shown);
    drawText(painter);
    painter.restore();
    painter.setFont(font_);
    painter.drawText(QPointF(cut, lineTop + line.ascent()), ellipsis);
    return true;
}

void SelectableText::wheelEvent(QWheelEvent* event) {
    // Scrolls only text that overflows, and only while it can go further; otherwise the list
    // around it scrolls.
    const qreal overflow =
        laidOut(width()).lines.usedHeight + 2 * SelectableTextMetrics::verticalInset - height();
    const qreal delta = -event->angleDelta().y() / 4.0;
    const qreal next = std::clamp(scroll_ + delta, 0.0, std::max<qreal>(0, overflow));
    if (overflow <= 0 || next == scroll_) {
        event->ignore();
        return;
    }
    scroll_ = next;
    update();
}

void SelectableText::resizeEvent(QResizeEvent* event) {
    scroll_ = 0;
    SelectableTextView::resizeEvent(event);
    // The size hint is the height at the current width: a layout that kept the hint of another width
    // would hold room for lines the text no longer takes, and its scroll area would scroll into it.
    if (event->oldSize().width() != width())
        updateGeometry();
}

SelectableText::~SelectableText() = default;

} // namespace tavrine
