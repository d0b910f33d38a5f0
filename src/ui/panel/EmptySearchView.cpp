/*
 * Shows a symbol over a centred title and message, as one block in the middle of the widget, or
 * nothing when there is no content. setInput() turns the input into texts and repaints only if
 * they differ from those shown. Painting takes the laid-out words from words(), which rebuilds
 * them only for new texts, width or fonts, and records in drawn_ the area it covered. setOpacity()
 * uses that area to repaint only what a fade changes, and paintEvent() uses it to skip repaints
 * beside the words.
 */
#include "ui/panel/EmptySearchView.h"

#include "ui/kit/Fonts.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

namespace tavrine {

namespace {

constexpr qreal padding = 28;
constexpr qreal symbolSize = 34;
constexpr qreal symbolToTexts = 14;
constexpr qreal titleToMessage = 4;

// Where a laid-out text puts ink: its lines' own widths, not the width they are centred in.
QRectF inkedRect(const QTextLayout& layout) {
    // Uniting with a null rectangle gives the other one, so a layout without lines adds nothing to
    // the drawn area.
    QRectF inked;
    for (int i = 0; i < layout.lineCount(); ++i)
        inked = inked.united(layout.lineAt(i).naturalTextRect());
    return inked;
}

// The message wrapped and centred in `width`; returns the lines' total height.
qreal layOutCentred(QTextLayout& layout, const QString& text, const QFont& font, qreal width) {
    // Kept glyphs: without them the words would be shaped again each time they are drawn.
    layout.setCacheEnabled(true);
    layout.setText(text);
    layout.setFont(font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The line's height is known only once its width is set, so the position and the running
        // height come after.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

} // namespace

// The laid-out title and message, with the texts, width and fonts they were made for: words()
// compares these to tell whether the layouts still hold.
struct EmptySearchView::Words {
    EmptySearchTexts texts;
    qreal width = 0;
    QFont titleFont;
    QFont messageFont;
    QTextLayout title;
    QTextLayout message;
    qreal titleHeight = 0;
    qreal messageHeight = 0;
};

EmptySearchView::EmptySearchView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"emptyState"_qs);
}

// Defined here, where Words is complete, as the unique_ptr's deleter needs.
EmptySearchView::~EmptySearchView() = default;

// Needs content_ to be set, which paintEvent() checks first. The reference holds until a call with
// other texts, width or fonts rebuilds the words.
const EmptySearchView::Words& EmptySearchView::words(qreal width) {
    const QFont titleFont = Fonts::headline();
    const QFont messageFont = Fonts::subheadline();
    if (!words_ || words_->texts != *content_ || words_->width != width || words_->titleFont != titleFont ||
        words_->messageFont != messageFont) {
        words_ = std::make_unique<Words>();
        words_->texts = *content_;
        words_->width = width;
        words_->titleFont = titleFont;
        words_->messageFont = messageFont;
        words_->titleHeight = layOutCentred(words_->title, content_->title, titleFont, width);
        words_->messageHeight = layOutCentred(words_->message, content_->message, messageFont, width);
    }
    return *words_;
}

void EmptySearchView::setInput(const EmptySearchInput& input) {
    std::optional<EmptySearchTexts> content = emptySearchContent(input);
    if (content == content_)
        return;
    content_ = std::move(content);
    setAccessibleName(content_ ? content_->title : QString());
    // The new words may reach beyond the old ones, so the whole widget is repainted, not only
    // drawn_.
    update();
}

void EmptySearchView::setOpacity(qreal opacity) {
    if (opacity == opacity_)
        return;
    opacity_ = opacity;
    // Nothing was drawn last time, as after a paint at opacity 0, so there is no known area yet
    // and the whole widget is repainted.
    if (drawn_.isEmpty())
        update();
    else
        update(drawn_);
}

QColor EmptySearchView::messageColor() const {
    // The message lies on the bare panel.
    const ThemeContext theme = ThemeScope::context(this);
    return legibleOn(theme.system(SystemColor::secondary), textBacking(theme, Backing::panel));
}

void EmptySearchView::paintEvent(QPaintEvent* event) {
    // Rows repainting beside the words, under a view fading over them, leave the words as they are.
    if (!drawn_.isEmpty() && !event->region().intersects(drawn_))
        return;
    // Cleared before the early return, so that a paint showing nothing leaves no stale area that
    // would limit later repaints.
    drawn_ = QRect();
    if (!content_ || opacity_ <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const QColor secondary = messageColor();
    // The width left for the words: a widget 400 wide leaves 400 - 2 * 28 = 344.
    const qreal width = std::max<qreal>(0, this->width() - 2 * padding);

    const Words& laid = words(width);
    const qreal titleHeight = laid.titleHeight;
    const qreal messageHeight = laid.messageHeight;
    const qreal side = SymbolRegistry::symbolSide(symbolSize);
    // With a height of 300, a symbol of 40, a title of 20 and a message of 32, the total is 40 +
    // 14 + 20 + 4 + 32 = 110. The block starts at 95, the title at 149 and the message at 173.
    const qreal total = side + symbolToTexts + titleHeight + titleToMessage + messageHeight;
    qreal y = (height() - total) / 2;
    const qreal titleTop = y + side + symbolToTexts;
    const qreal messageTop = titleTop + titleHeight + titleToMessage;
    // A pixel more each way for antialiased edges.
    drawn_ = QRectF((this->width() - side) / 2, y, side, side)
                 .united(inkedRect(laid.title).translated(padding, titleTop))
                 .united(inkedRect(laid.message).translated(padding, messageTop))
                 .toAlignedRect()
                 .adjusted(-1, -1, 1, 1);

    SymbolRegistry::paint(painter, QRectF((this->width() - side) / 2, y, side, side), content_->icon,
                          SymbolWeight::regular, secondary);
    // From here y passes through the same titleTop and messageTop that drawn_ was worked out from;
    // the two must stay in step, or a fade would repaint the wrong area.
    y += side + symbolToTexts;
    painter.setPen(theme.system(SystemColor::primary));
    laid.title.draw(&painter, QPointF(padding, y));
    y += titleHeight + titleToMessage;
    painter.setPen(secondary);
    laid.message.draw(&painter, QPointF(padding, y));
}

} // namespace tavrine
