/*
 * Wraps a QTextEdit in a themed box under a title and keeps the height of both in step with the
 * text. A keystroke changes the document, which refits the height first and then emits edited();
 * text set through setText() takes the same path with the signal held back by settingText_. Cursor
 * moves and growth are reported through cursorMoved(), so that the surrounding form can scroll.
 * Colours are read from the theme scope again whenever the palette or the parent changes.
 */
#include "ui/creator/CreatorEditor.h"

#include "core/appearance/CreatorControlStyle.h"
#include "ui/creator/CreatorInputBox.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/ScrollBar.h"
#include "ui/kit/TextLabel.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/ThemeScope.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace tavrine {
namespace {

// An editor grows with its text up to this height (or its minimum, if larger), then scrolls.
constexpr int grownHeightLimit = 220;

} // namespace

CreatorEditor::CreatorEditor(const QString& title, int minimumHeight, bool monospaced, QWidget* parent)
    : QWidget(parent)
    , title_(new TextLabel({}, title, Fonts::caption(FontWeight::semibold),
                           AppearanceColor::system(SystemColor::secondary)))
    , box_(new CreatorInputBox(
          [](const ThemeContext& theme) {
              // The command fill behind the editor and its padding.
              return CreatorInputBox::Look{
                  CreatorControlStyle::editorCornerRadius(theme.tokens.rowCornerRadius),
                  theme.color(CreatorControlStyle::editorFill(theme.tokens)),
                  theme.color(theme.tokens.commandStroke)};
          },
          this))
    , edit_(new QTextEdit(box_))
    , minimumHeight_(minimumHeight)
    , monospaced_(monospaced) {
    setObjectName(u"editor:"_qs + title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(CreatorInputBox::titleSpacing);
    layout->addWidget(title_);
    layout->addWidget(box_);
    auto* boxLayout = new QVBoxLayout(box_);
    boxLayout->setContentsMargins(padding, padding, padding, padding);
    boxLayout->addWidget(edit_);

    edit_->setAcceptRichText(false);
    edit_->setTabChangesFocus(true);
    edit_->setFrameShape(QFrame::NoFrame);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The themed bar has to be in place before applyColors() runs at the end of the constructor,
    // because that method casts the vertical bar to ScrollBar.
    edit_->setVerticalScrollBar(new ScrollBar(Qt::Vertical));
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit_->setLineWrapMode(QTextEdit::WidgetWidth);
    edit_->setAccessibleName(title);
    edit_->viewport()->setAutoFillBackground(false);
    edit_->document()->setDocumentMargin(2);
    edit_->setFont(monospaced ? Fonts::system(13, FontWeight::regular, FontDesign::monospaced)
                              : Fonts::system(13, FontWeight::regular));
    box_->ringWhileFocused(edit_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The height is fitted before edited() goes out, so whoever lays out the form in response
    // measures the new size. During setText() the text still refits, but nothing is reported as a
    // user's edit.
    connect(edit_, &QTextEdit::textChanged, this, [this] {
        fitHeight();
        if (!settingText_)
            emit edited(edit_->toPlainText());
    });
    connect(edit_, &QTextEdit::cursorPositionChanged, this,
            [this] { emit cursorMoved(edit_->viewport(), edit_->cursorRect()); });
    // A change of width rewraps the lines without changing the text, so the height must follow the
    // layout as well as textChanged.
    connect(edit_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &CreatorEditor::fitHeight);
    applyColors();
    fitHeight();
}

QString CreatorEditor::title() const {
    return title_->text();
}

QString CreatorEditor::text() const {
    return edit_->toPlainText();
}

// Equal text returns early because setPlainText() would send the cursor to the start and drop the
// undo history, even when the text is only an edit coming back from its owner.
void CreatorEditor::setText(const QString& text) {
    if (edit_->toPlainText() == text)
        return;
    settingText_ = true;
    edit_->setPlainText(text);
    settingText_ = false;
}

int CreatorEditor::editorHeight() const {
    return edit_->height();
}

// Clamps the document's height between the minimum and the larger of the minimum and 220. With a
// minimum of 72, content of 100 gives 100, content of 300 gives 220 and then scrolls; the box adds
// 6 above and below, so 100 becomes 112. Returning when nothing changed also stops the resize from
// feeding back through the layout's size signal.
void CreatorEditor::fitHeight() {
    const int limit = std::max(minimumHeight_, grownHeightLimit);
    const int content = int(std::ceil(edit_->document()->size().height()));
    const int height = std::clamp(content, minimumHeight_, limit);
    if (edit_->height() == height && box_->height() == height + 2 * padding)
        return;
    edit_->setFixedHeight(height);
    box_->setFixedHeight(height + 2 * padding);
    if (edit_->hasFocus())
        emit cursorMoved(edit_->viewport(), edit_->cursorRect());
}

// The palette is set on the inner editor, not on this widget, so it does not come back here as a
// palette change. The base is transparent to let the box's fill show.
void CreatorEditor::applyColors() {
    const ThemeContext theme = ThemeScope::context(this);
    QPalette palette = edit_->palette();
    const QColor text = theme.color(CreatorControlStyle::editorTextColor(theme.preset()));
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Highlight, theme.system(SystemColor::accent, 0.45));
    palette.setColor(QPalette::HighlightedText, text);
    edit_->setPalette(palette);
    // The editor's surface may be dark on a light panel: the handle follows the editor's text.
    static_cast<ScrollBar*>(edit_->verticalScrollBar())->setHandleColor(text);
}

void CreatorEditor::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyColors();
    QWidget::changeEvent(event);
}

} // namespace tavrine
