#include "ui/text/HighlightedText.h"

#include "ui/kit/CutByDesign.h"
#include "ui/kit/Fonts.h"
#include "ui/theme/Legibility.h"

#include <QEvent>
#include <QPainter>
#include <QTextLine>

#include <cmath>

namespace tavrine {

namespace {

const QString ellipsisMark = QStringLiteral("\u2026");

// Lays out `text` as one line with its formats; returns its natural width.
qreal layOut(QTextLayout& layout, const QString& text, const QFont& font,
             const QList<QTextLayout::FormatRange>& formats) {
    // Kept glyphs: without them the line would be shaped again each time it is drawn.
    layout.setCacheEnabled(true);
    layout.setText(text);
    layout.setFont(font);
    layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    if (textLine.isValid())
        textLine.setPosition(QPointF(0, 0));
    layout.endLayout();
    return textLine.isValid() ? textLine.naturalTextWidth() : 0;
}

// Matched characters: the primary text colour on the highlight over a row.
QColor matchedTextColor(const ThemeContext& theme) {
    return legibleOn(theme.color(AppearanceColor::system(SystemColor::primary)),
                     composited(theme.color(theme.tokens.highlightFill), textBacking(theme)));
}

} // namespace

QList<QTextLayout::FormatRange> highlightFormats(const std::vector<text::TextRange>& ranges,
                                                 const QFont& font, const QColor& fill,
                                                 const QColor& matchedText) {
    QList<QTextLayout::FormatRange> formats;
    formats.reserve(qsizetype(ranges.size()));
    for (const text::TextRange& range : ranges) {
        if (range.isEmpty())
            continue;
        QTextLayout::FormatRange format;
        format.start = int(range.lower);
        format.length = int(range.length());
        format.format.setBackground(fill);
        format.format.setForeground(matchedText);
        format.format.setFont(Fonts::bold(font));
        formats.append(format);
    }
    return formats;
}

// The whole text laid out on one line, as wide as it takes.
struct HighlightedText::Natural {
    QTextLayout layout;
    qreal width = 0;
    ThemeContext theme;
};

// The line's colours on the theme, kept across texts: finding them searches for a contrast, and a row's
// lines are laid out again at each keystroke.
struct HighlightedText::Inks {
    ThemeContext theme;
    QColor text;    // the characters outside the ranges
    QColor matched; // those inside
};

// The text as drawn at one width: the natural line when it fits, else its own cut line.
struct HighlightedText::Line {
    QTextLayout cut;
    const QTextLayout* layout = nullptr;
    QString displayed;
    int width = -1;
    ThemeContext theme;
};

HighlightedText::HighlightedText(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // One line by design: names and tags in rows are cut where they do not fit.
    setCutByDesign(this);
}

void HighlightedText::setText(const QString& text, const SearchHighlight& highlight) {
    setText(text, highlight.matchRanges(text));
}

void HighlightedText::setText(const QString& text, std::vector<text::TextRange> ranges) {
    if (text == text_ && ranges == ranges_)
        return;
    const bool sizeMayChange = text != text_ || !ranges.empty() || !ranges_.empty();
    text_ = text;
    ranges_ = std::move(ranges);
    setAccessibleName(text_);
    invalidate();
    if (sizeMayChange)
        updateGeometry();
    update();
}

void HighlightedText::setForeground(const AppearanceColor& color) {
    if (color == foreground_)
        return;
    foreground_ = color;
    inks_.reset();
    invalidate();
    update();
}

const HighlightedText::Inks& HighlightedText::inks(const ThemeContext& theme) const {
    if (inks_ && inks_->theme == theme)
        return *inks_;
    auto inks = std::make_unique<Inks>();
    inks->theme = theme;
    // Rows and cards hold these lines.
    inks->text = legibleOn(theme.color(foreground_), textBacking(theme));
    inks->matched = matchedTextColor(theme);
    inks_ = std::move(inks);
    return *inks_;
}

void HighlightedText::invalidate() {
    line_.reset();
    natural_.reset();
    naturalSize_ = QSize();
}

const HighlightedText::Natural& HighlightedText::natural(const ThemeContext& theme) const {
    if (natural_ && natural_->theme == theme)
        return *natural_;
    // The line is laid out once for its size and its drawing: shaping is most of its cost.
    line_.reset();
    auto natural = std::make_unique<Natural>();
    natural->theme = theme;
    const QFont textFont = font();
    natural->width = layOut(
        natural->layout, text_, textFont,
        highlightFormats(ranges_, textFont, theme.color(theme.tokens.highlightFill), inks(theme).matched));
    natural_ = std::move(natural);
    return *natural_;
}

const HighlightedText::Line& HighlightedText::line() const {
    const ThemeContext theme = ThemeScope::context(this);
    if (line_ && line_->width == width() && line_->theme == theme)
        return *line_;
    const Natural& whole = natural(theme);
    auto line = std::make_unique<Line>();
    line->width = width();
    line->theme = theme;
    line->layout = &whole.layout;
    line->displayed = text_;
    if (whole.width > width() + 0.5 && !text_.isEmpty()) {
        // Cut before the character under the point where an ellipsis still fits, on a character
        // boundary, and keep the ranges that fall before the cut.
        const QFont textFont = font();
        const qreal ellipsisWidth = QFontMetricsF(textFont).horizontalAdvance(ellipsisMark);
        const qreal room = std::max<qreal>(0, width() - ellipsisWidth);
        const QTextLine wholeLine = whole.layout.lineAt(0);
        int cut = wholeLine.xToCursor(room, QTextLine::CursorBetweenCharacters);
        while (cut > 0 && wholeLine.cursorToX(cut) > room)
            cut = whole.layout.previousCursorPosition(cut);
        while (cut > 0 && text_.at(cut - 1).isSpace())
            --cut;
        std::vector<text::TextRange> kept;
        for (text::TextRange range : ranges_) {
            if (range.lower >= cut)
                break;
            range.upper = std::min<qsizetype>(range.upper, cut);
            kept.push_back(range);
        }
        line->displayed = text_.left(cut) + ellipsisMark;
        const QColor fill = theme.color(theme.tokens.highlightFill);
        const QColor matched = inks(theme).matched;
        layOut(line->cut, line->displayed, textFont, highlightFormats(kept, textFont, fill, matched));
        line->layout = &line->cut;
    }
    line_ = std::move(line);
    return *line_;
}

QString HighlightedText::displayedText() const {
    return line().displayed;
}

QSize HighlightedText::sizeHint() const {
    if (!naturalSize_.isValid()) {
        // Bold matches are wider than the plain text; measure the line as drawn.
        const qreal width = natural(ThemeScope::context(this)).width;
        naturalSize_ = QSize(int(std::ceil(width)) + 1, int(std::ceil(QFontMetricsF(font()).height())));
    }
    return naturalSize_;
}

QSize HighlightedText::minimumSizeHint() const {
    return QSize(0, sizeHint().height());
}

void HighlightedText::paintEvent(QPaintEvent*) {
    if (text_.isEmpty())
        return;
    const Line& current = line();
    QPainter painter(this);
    painter.setPen(inks(current.theme).text);
    const qreal top = (height() - current.layout->lineAt(0).height()) / 2;
    current.layout->draw(&painter, QPointF(0, top));
}

void HighlightedText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        invalidate();
        updateGeometry();
    } else if (event->type() == QEvent::PaletteChange) {
        update();
    }
    QWidget::changeEvent(event);
}

HighlightedText::~HighlightedText() = default;

} // namespace tavrine
