#include "ui/detail/NoteMarkdownView.h"

#include "core/appearance/CodeBlockColors.h"
#include "model/detail/MarkdownParts.h"
#include "model/detail/NoteLinks.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/ScrollBar.h"
#include "ui/text/CommandLineCapsule.h"
#include "ui/theme/Contrast.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedCommandCapsule.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <QThread>
#include <QThreadPool>

#include <cmath>
#include <utility>

namespace tavrine {

QVariant NoteDocument::loadResource(int, const QUrl&) {
    return {};
}

namespace {

// A link is body text, not a bold label: it needs the contrast of small text to read on the capsule
// (pixelArt's blue on its dark brown).
constexpr double linkContrast = 4.5;

// Space between blocks, and around headings, tables and code.
constexpr qreal blockSpacing = 6;
constexpr qreal headingSpacing = 8;

bool isCodeFace(const QTextCharFormat& format) {
    return format.fontFixedPitch() || format.fontFamilies().toStringList().contains(u"monospace"_qs);
}

// A fenced block, or an indented one: every fragment in the code face.
bool isCodeBlock(const QTextBlock& block) {
    if (block.blockFormat().hasProperty(QTextFormat::BlockCodeFence))
        return true;
    bool any = false;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        if (!isCodeFace(it.fragment().charFormat()))
            return false;
        any = true;
    }
    return any && !block.textList();
}

void removeImagesAndLinks(QTextDocument& document, const QColor& linkColor) {
    struct Fragment {
        int position;
        int length;
        QTextCharFormat format;
    };
    std::vector<Fragment> images;
    std::vector<Fragment> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat())
                images.push_back({fragment.position(), fragment.length(), format});
            else if (format.isAnchor())
                links.push_back({fragment.position(), fragment.length(), format});
        }
    }
    QTextCursor cursor(&document);
    for (const Fragment& link : links) {
        QTextCharFormat format = link.format;
        if (opensNoteLink(QUrl(format.anchorHref()))) {
            format.setForeground(linkColor);
        } else {
            // Shown as the words it is, with nothing to click.
            format.setAnchor(false);
            format.clearProperty(QTextFormat::AnchorHref);
            format.clearProperty(QTextFormat::AnchorName);
            format.clearForeground();
            format.setFontUnderline(false);
        }
        cursor.setPosition(link.position);
        cursor.setPosition(link.position + link.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
    // Images last to first, so that the positions before each stay where they were. Each becomes its
    // alternative text, in italics.
    for (auto image = images.rbegin(); image != images.rend(); ++image) {
        QTextCharFormat text;
        for (const auto& [property, value] : image->format.properties().asKeyValueRange()) {
            if (property < QTextFormat::ImageName || property > QTextFormat::ImageQuality)
                text.setProperty(property, value);
        }
        text.setObjectType(QTextFormat::NoObject);
        text.setFontItalic(true);
        cursor.setPosition(image->position);
        cursor.setPosition(image->position + image->length, QTextCursor::KeepAnchor);
        cursor.insertText(image->format.property(QTextFormat::ImageAltText).toString(), text);
    }
}

void styleBlocks(QTextDocument& document, const NoteStyle& style) {
    QTextCursor cursor(&document);
    bool previousCode = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const bool code = isCodeBlock(block);
        const bool nextCode = block.next().isValid() && isCodeBlock(block.next());
        if (code) {
            // A run of code lines reads as one block on its own background.
            format.setBackground(style.codeBackground);
            format.setTopMargin(previousCode ? 0 : blockSpacing);
            format.setBottomMargin(nextCode ? 0 : blockSpacing);
            format.setLeftMargin(0);
        } else if (format.headingLevel() > 0) {
            format.setTopMargin(block.blockNumber() == 0 ? 0 : headingSpacing);
            format.setBottomMargin(blockSpacing / 2);
        } else if (block.textList()) {
            format.setTopMargin(blockSpacing / 3);
            format.setBottomMargin(blockSpacing / 3);
        }
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
        // The code face is the interface's own; code text takes the theme's code colour.
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat characters = fragment.charFormat();
            if (!isCodeFace(characters))
                continue;
            characters.setFontFamilies(QStringList{style.code.family()} + style.code.families());
            characters.setFontFixedPitch(true);
            if (code)
                characters.setForeground(style.codeText);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(characters);
        }
        previousCode = code;
    }
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            QTextTableFormat format = table->format();
            format.setBorder(1);
            format.setBorderBrush(style.tableBorder);
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setBorderCollapse(true);
            format.setCellPadding(4);
            format.setCellSpacing(0);
            format.setTopMargin(blockSpacing);
            format.setBottomMargin(blockSpacing);
            table->setFormat(format);
        }
    }
}

// Enough of a note to tell its height at the widths a panel gives it: at 13 points, far more than
// 220 points of text.
constexpr int headCharacters = 16 * 1024;

std::unique_ptr<NoteDocument> blankNote(qreal margin, const QFont& font) {
    auto document = std::make_unique<NoteDocument>();
    // Nothing is undone in a rendered note; the steps of a long one would take more memory than it.
    document->setUndoRedoEnabled(false);
    document->setDocumentMargin(margin);
    document->setDefaultFont(font);
    return document;
}

// The note's top-level blocks and tables up to the first block that ends at or past `characters`,
// with the note's own settings; `whole` tells whether that is all of it.
std::unique_ptr<NoteDocument> copyHead(const QTextDocument& note, int characters, bool& whole) {
    int end = note.characterCount() - 1;
    for (QTextFrame::iterator it = note.rootFrame()->begin(); !it.atEnd(); ++it) {
        const QTextBlock block = it.currentBlock();
        if (block.isValid() && block.position() + block.length() - 1 >= characters) {
            end = std::min(end, block.position() + block.length() - 1);
            break;
        }
    }
    whole = end >= note.characterCount() - 1;
    auto head = std::make_unique<NoteDocument>();
    head->setUndoRedoEnabled(false);
    QTextCursor selection(const_cast<QTextDocument*>(&note));
    selection.setPosition(end, QTextCursor::KeepAnchor);
    QTextCursor(head.get()).insertFragment(QTextDocumentFragment(selection));
    // A fragment keeps the text and its formats, not the document's own settings.
    head->rootFrame()->setFrameFormat(note.rootFrame()->frameFormat());
    head->setDefaultFont(note.defaultFont());
    head->setDefaultTextOption(note.defaultTextOption());
    return head;
}

} // namespace

void renderNoteMarkdown(QTextDocument& document, const QString& markdown, const NoteStyle& style,
                        qsizetype partLength) {
    // GitHub's dialect without raw HTML: tags stay text, as the note's author typed them.
    const auto features =
        QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML);
    const QList<QStringView> parts = markdownParts(markdown, partLength);
    document.setMarkdown(parts.front().toString(), features);
    QTextCursor end(&document);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QTextDocument part;
        part.setUndoRedoEnabled(false);
        part.setMarkdown(parts[i].toString(), features);
        // A part starts with a heading or a paragraph, in a block of its own.
        end.movePosition(QTextCursor::End);
        end.insertBlock(part.begin().blockFormat(), part.begin().charFormat());
        end.insertFragment(QTextDocumentFragment(&part));
    }
    QTextCursor edit(&document);
    edit.beginEditBlock();
    removeImagesAndLinks(document, style.link);
    styleBlocks(document, style);
    edit.endEditBlock();
}

NoteMarkdownView::NoteMarkdownView(const QString& markdown, std::function<void(const QUrl&)> openLink,
                                   QWidget* parent)
    : QWidget(parent)
    , markdown_(markdown)
    , openLink_(std::move(openLink))
    , document_(new NoteDocument(this))
    , browser_(new QTextBrowser(this)) {
    setObjectName(u"noteMarkdown"_qs);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (!openLink_)
        openLink_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    document_->setDocumentMargin(padding);
    browser_->setDocument(document_);
    // The browser gives its document its own font.
    browser_->setFont(Fonts::system(fontSize, FontWeight::regular));
    browser_->setFrameShape(QFrame::NoFrame);
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    // Tab moves on through the card instead of from link to link.
    browser_->setTabChangesFocus(true);
    browser_->setFocusPolicy(Qt::StrongFocus);
    browser_->setVerticalScrollBar(new ScrollBar(Qt::Vertical, browser_));
    browser_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    browser_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    browser_->viewport()->setAutoFillBackground(false);
    browser_->setAutoFillBackground(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, &NoteMarkdownView::linkClicked);
    render();
}

void NoteMarkdownView::render() {
    const ThemeContext theme = ThemeScope::context(this);
    const CodeBlockColors code = codeBlockColors(theme.preset());
    // The note lies on the command capsule, as command lines and code do, and is coloured as code is.
    const QColor surface = commandCapsuleSurface(theme);
    const NoteStyle style{
        .text = theme.color(code.text),
        .link = legibleOn(theme.color(theme.tokens.accent), surface, linkContrast),
        .codeText = theme.color(code.text),
        .codeBackground = theme.color(code.background),
        .tableBorder = theme.color(theme.tokens.commandStroke),
        .code = Fonts::system(fontSize, FontWeight::regular, FontDesign::monospaced),
    };
    QPalette palette = browser_->palette();
    palette.setColor(QPalette::Text, style.text);
    palette.setColor(QPalette::Link, style.link);
    // The capsule behind shows through.
    palette.setColor(QPalette::Base, Qt::transparent);
    browser_->setPalette(palette);
    // The capsule may be dark on a light panel: the handle follows the note's text, not the panel's.
    static_cast<ScrollBar*>(browser_->verticalScrollBar())->setHandleColor(style.text);
    if (rendered_ == style)
        return;
    rendered_ = style;
    // Rendered into a document that no view holds, so that nothing lays it out before its images have
    // become text: laying out an image reads its file (a FIFO there would stall the interface), whatever
    // the document's loadResource answers. The browser takes the document once it is done.
    if (markdown_.size() < renderedInBackgroundFrom) {
        std::unique_ptr<NoteDocument> document = newDocument();
        renderNoteMarkdown(*document, markdown_, style);
        present(std::move(document));
        return;
    }
    if (rendering_)
        return; // the rendering under way is done again in this style when it comes back
    rendering_ = true;
    std::unique_ptr<NoteDocument> waiting = newDocument();
    waiting->setPlainText(tr("Rendering note…"));
    present(std::move(waiting));
    // Started once the view has joined its window and taken its theme, so that it is rendered once.
    QMetaObject::invokeMethod(this, &NoteMarkdownView::renderInBackground, Qt::QueuedConnection);
}

std::unique_ptr<NoteDocument> NoteMarkdownView::newDocument() const {
    return blankNote(document_->documentMargin(), document_->defaultFont());
}

void NoteMarkdownView::renderInBackground() {
    // The document is made on the worker, which owns what it creates, and moves to this thread once
    // rendered; a document that is not laid out needs nothing else of the interface's thread.
    auto document = std::make_shared<std::unique_ptr<NoteDocument>>();
    QPointer<NoteMarkdownView> view(this);
    QThreadPool::globalInstance()->start([document, view, home = thread(), markdown = markdown_,
                                          style = *rendered_, margin = document_->documentMargin(),
                                          font = document_->defaultFont()] {
        *document = blankNote(margin, font);
        renderNoteMarkdown(**document, markdown, style);
        (*document)->moveToThread(home);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [document, view, style] {
                if (view)
                    view->rendered(std::move(*document), style);
            },
            Qt::QueuedConnection);
    });
}

void NoteMarkdownView::rendered(std::unique_ptr<NoteDocument> document, const NoteStyle& style) {
    if (style != rendered_) {
        // The theme changed meanwhile.
        renderInBackground();
        return;
    }
    rendering_ = false;
    present(std::move(document));
}

void NoteMarkdownView::present(std::unique_ptr<NoteDocument> document) {
    document->setParent(this);
    browser_->setDocument(document.get());
    delete std::exchange(document_, document.release());
    // The note is read from its start: the browser's cursor (which it keeps in view) goes there.
    browser_->setTextCursor(QTextCursor(document_));
    browser_->verticalScrollBar()->setValue(0);
    head_.reset();
    heights_.clear();
    updateGeometry();
}

void NoteMarkdownView::linkClicked(const QUrl& url) {
    if (opensNoteLink(url))
        openLink_(url);
}

int NoteMarkdownView::heightForWidth(int width) const {
    // A note being rendered is long: it takes the most room.
    if (rendering_)
        return int(maxHeight);
    width = std::max(1, width);
    if (const auto known = heights_.constFind(width); known != heights_.cend())
        return *known;
    // Measured on a copy of the note's start, so the shown document keeps the width its view gives it
    // and a long note is not laid out in full for a height that stops at 220 points.
    if (!head_)
        head_ = copyHead(*document_, headSize_ = headCharacters, headIsWhole_);
    qreal height = 0;
    for (;;) {
        head_->setTextWidth(width);
        height = head_->documentLayout()->documentSize().height();
        ++sizeLayouts_;
        if (height >= maxHeight || headIsWhole_)
            break;
        // A very wide view, or a long table at the start: more is needed.
        head_ = copyHead(*document_, headSize_ *= 4, headIsWhole_);
    }
    const int answer = int(std::ceil(std::min(maxHeight, height)));
    heights_.insert(width, answer);
    return answer;
}

QSize NoteMarkdownView::sizeHint() const {
    const int width = testAttribute(Qt::WA_Resized) && this->width() > 0 ? this->width() : 520;
    return QSize(width, heightForWidth(width));
}

QSize NoteMarkdownView::minimumSizeHint() const {
    return QSize(0, int(std::ceil(2 * padding + QFontMetricsF(document_->defaultFont()).lineSpacing())));
}

bool NoteMarkdownView::event(QEvent* event) {
    // Text and link colours are the theme's: taken when the view joins a themed tree and when the
    // theme changes.
    if (event->type() == QEvent::Polish || event->type() == QEvent::PaletteChange)
        render();
    return QWidget::event(event);
}

void NoteMarkdownView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(continuousRoundedRect(rect(), cornerRadius));
    paintCommandCapsule(painter, rect(), ThemeScope::context(this), false);
}

void NoteMarkdownView::resizeEvent(QResizeEvent* event) {
    browser_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

} // namespace tavrine
