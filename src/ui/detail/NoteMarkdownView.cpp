#include "ui/detail/NoteMarkdownView.h"

#include "core/appearance/CodeBlockColors.h"
#include "model/detail/MarkdownParts.h"
#include "model/detail/NoteLinks.h"
#include "ui/detail/NoteLists.h"
#include "ui/detail/NoteRendering.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/ScrollBar.h"
#include "ui/text/CommandLineCapsule.h"
#include "ui/theme/Contrast.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedBorder.h"
#include "ui/theme/ThemedCommandCapsule.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <deque>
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

// Asks `stop` once in so many steps: often enough to stop within milliseconds, seldom enough to cost
// nothing.
class StopCheck {
public:
    explicit StopCheck(const RenderStop& stop)
        : stop_(stop) {}
    bool operator()() { return (++steps_ & 255) == 0 && now(); }
    // For a step that takes longer.
    bool now() const { return stop_ && stop_(); }

private:
    const RenderStop& stop_;
    unsigned steps_ = 0;
};

bool removeImagesAndLinks(QTextDocument& document, const QColor& linkColor, StopCheck& stopped) {
    struct Fragment {
        int position;
        int length;
        QTextCharFormat format;
    };
    std::vector<Fragment> images;
    std::vector<Fragment> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (stopped())
            return false;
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
        if (stopped())
            return false;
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
        if (stopped())
            return false;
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
    return true;
}

bool styleBlocks(QTextDocument& document, const NoteStyle& style, StopCheck& stopped) {
    QTextCursor cursor(&document);
    bool previousCode = false;
    bool code = document.begin().isValid() && isCodeBlock(document.begin());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (stopped())
            return false;
        const QTextBlockFormat shown = block.blockFormat();
        QTextBlockFormat format = shown;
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
        // Most blocks keep their format: setting it would only cost time.
        if (format != shown) {
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
        }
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
        code = nextCode;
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
    return true;
}

// Where to cut a long block's text to show it in pieces of at most `piece` characters: at a space near
// the end of each, or where there is none, between two characters.
std::vector<int> blockCuts(const QString& text, int piece) {
    std::vector<int> cuts;
    for (int from = 0; text.size() - from > piece;) {
        int cut = from + piece;
        const int space = int(text.lastIndexOf(u' ', cut));
        if (space > from + piece / 2)
            cut = space;
        else if (text[cut].isLowSurrogate())
            --cut;
        cuts.push_back(cut);
        from = text[cut] == u' ' ? cut + 1 : cut;
    }
    return cuts;
}

// A block longer than `longest` characters as blocks of at most `piece`, which read as one: the first
// keeps its space above, the last its space below, and none is a new list item.
bool cutLongBlocks(QTextDocument& document, int longest, int piece, StopCheck& stopped) {
    std::vector<QTextBlock> longBlocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (stopped())
            return false;
        if (block.length() - 1 > longest)
            longBlocks.push_back(block);
    }
    QTextCursor cursor(&document);
    // Last to first, so that the positions before each stay where they were.
    for (auto block = longBlocks.rbegin(); block != longBlocks.rend(); ++block) {
        const QString text = block->text();
        const std::vector<int> cuts = blockCuts(text, piece);
        const int start = block->position();
        QTextBlockFormat format = block->blockFormat();
        const QTextCharFormat characters = block->charFormat();
        if (QTextList* list = block->textList()) {
            format.clearProperty(QTextFormat::ObjectIndex);
            format.setIndent(list->format().indent());
        }
        format.setTopMargin(0);
        QTextBlockFormat first = block->blockFormat();
        first.setBottomMargin(0);
        for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
            if (stopped.now())
                return false;
            // A space cut at goes: the block break stands for it. (Selected rather than deleted as a
            // character, which would look for the next one through the whole block.)
            cursor.setPosition(start + *cut);
            if (text[*cut] == u' ')
                cursor.setPosition(start + *cut + 1, QTextCursor::KeepAnchor);
            cursor.insertBlock(format, characters);
            // The blocks after the first: none below but the last.
            format.setBottomMargin(0);
        }
        cursor.setPosition(start);
        cursor.setBlockFormat(first);
    }
    return true;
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

// GitHub's dialect without raw HTML: tags stay text, as the note's author typed them.
const auto markdownFeatures =
    QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML);

// Qt's importer places the cursor after each piece of text it inserts, which lays the whole block out
// again: a paragraph's import takes time with the square of its length. Within an edit block the
// cursor is placed once, at its end.
void importWhole(QTextDocument& document, const QString& markdown) {
    QTextCursor edit(&document);
    edit.beginEditBlock();
    document.setMarkdown(markdown, markdownFeatures);
    edit.endEditBlock();
}

// What is done to a part's document once imported, before it goes in the note's: nothing for an
// import, its images, links and styles for a rendering.
using PartFinish = std::function<void(QTextDocument& part)>;

// A part after the first, imported and finished on its own, its lists made of small ones, and handed
// to the thread `home`.
struct PreparedPart {
    std::shared_ptr<QTextDocument> document;
    SplitLists lists;
};

// After a paragraph of its own, as within the note: its first block is then made as the importer
// makes one that follows another (a heading's block keeps the heading's font).
PreparedPart preparedPart(const MarkdownPart& part, const PartFinish& finish, QThread* home) {
    auto document = std::make_shared<QTextDocument>();
    document->setUndoRedoEnabled(false);
    importWhole(*document, u"x\n\n"_qs + part.markdown());
    if (finish)
        finish(*document);
    QTextList* continued = part.listItemsBefore > 0 ? document->begin().next().textList() : nullptr;
    const SplitLists lists = splitLists(*document, continued, part.listItemsBefore);
    document->moveToThread(home);
    return {std::move(document), lists};
}

bool importParts(QTextDocument& document, const QString& markdown, qsizetype partLength,
                 const RenderStop& stop, const PartFinish& finish) {
    const QList<MarkdownPart> parts = markdownParts(markdown, partLength);
    importWhole(document, parts.front().markdown());
    if (finish)
        finish(document);
    NumberedListJoin numbered;
    numbered.add(document, splitLists(document, nullptr, 0), 0, false);
    // The parts after the first are imported a few ahead, on threads of their own, and go in in order.
    std::deque<QFuture<PreparedPart>> ahead;
    qsizetype next = 1;
    QThread* here = QThread::currentThread();
    // One edit block: nothing is laid out, nor a cursor placed, until every part is in.
    QTextCursor end(&document);
    end.beginEditBlock();
    bool done = true;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        for (; next < parts.size() && qsizetype(ahead.size()) < NoteRendering::partThreads; ++next)
            ahead.push_back(QtConcurrent::run(&NoteRendering::partPool(), [&parts, &finish, next, here] {
                return preparedPart(parts[next], finish, here);
            }));
        if (stop && stop()) {
            done = false;
            break;
        }
        const PreparedPart part = ahead.front().result();
        ahead.pop_front();
        QTextCursor selection(part.document.get());
        if (parts[i].continuesParagraph) {
            // The line break between two lines of a paragraph, as the importer shows it; then the
            // part's first paragraph goes on the one the document ends with.
            end.movePosition(QTextCursor::End);
            end.insertText(u" "_qs, QTextCharFormat());
            selection.setPosition(part.document->begin().next().position());
        } else {
            // From the paragraph's end: the part's first block comes as a block of its own.
            selection.setPosition(part.document->begin().length() - 1);
        }
        selection.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        end.movePosition(QTextCursor::End);
        const int shift = end.position() - selection.anchor();
        end.insertFragment(QTextDocumentFragment(selection));
        numbered.add(document, part.lists, shift, parts[i].listItemsBefore > 0);
    }
    // What went ahead reads the parts: it is over before they go.
    for (QFuture<PreparedPart>& part : ahead)
        part.waitForFinished();
    end.endEditBlock();
    return done;
}

} // namespace

bool importNoteMarkdown(QTextDocument& document, const QString& markdown, qsizetype partLength,
                        const RenderStop& stop) {
    return importParts(document, markdown, partLength, stop, {});
}

bool renderNoteMarkdown(QTextDocument& document, const QString& markdown, const NoteStyle& style,
                        qsizetype partLength, const RenderStop& stop) {
    // Each part is styled on its own, as it is imported: a part starts with a paragraph or a heading,
    // so no run of code lines goes over two parts.
    const auto finish = [&style](QTextDocument& part) {
        const RenderStop never;
        StopCheck stopped(never);
        QTextCursor edit(&part);
        edit.beginEditBlock();
        removeImagesAndLinks(part, style.link, stopped);
        styleBlocks(part, style, stopped);
        edit.endEditBlock();
    };
    if (!importParts(document, markdown, partLength, stop, finish))
        return false;
    StopCheck stopped(stop);
    QTextCursor edit(&document);
    edit.beginEditBlock();
    const bool done = cutLongBlocks(document, NoteMarkdownView::longestWholeBlock,
                                    NoteMarkdownView::longBlockPiece, stopped);
    edit.endEditBlock();
    return done;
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
    if (stopped_ || rendered_ == style)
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
    if (!rendering_) {
        rendering_ = true;
        std::unique_ptr<NoteDocument> waiting = newDocument();
        waiting->setPlainText(tr("Rendering note…"));
        present(std::move(waiting));
    }
    // Started once the view has joined its window and taken its theme, so that it is rendered once;
    // a render in a style no longer wanted stops.
    const int generation = ++renderGeneration_;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == renderGeneration_)
                renderInBackground();
        },
        Qt::QueuedConnection);
}

std::unique_ptr<NoteDocument> NoteMarkdownView::newDocument() const {
    return blankNote(document_->documentMargin(), document_->defaultFont());
}

void NoteMarkdownView::renderInBackground() {
    if (renderStop_)
        *renderStop_ = true;
    // The document is made on the worker, which owns what it creates, and moves to this thread once
    // rendered; a document that is not laid out needs nothing else of the interface's thread.
    QPointer<NoteMarkdownView> view(this);
    renderStop_ =
        NoteRendering::start([view, home = thread(), generation = renderGeneration_, markdown = markdown_,
                              style = *rendered_, margin = document_->documentMargin(),
                              font = document_->defaultFont()](const NoteRendering::StopFlag& stop) {
            auto document = std::make_shared<std::unique_ptr<NoteDocument>>(blankNote(margin, font));
            if (!renderNoteMarkdown(**document, markdown, style, notePartLength,
                                    [&stop] { return stop.load(); }))
                return false;
            (*document)->moveToThread(home);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [document, view, generation] {
                    if (view)
                        view->rendered(std::move(*document), generation);
                },
                Qt::QueuedConnection);
            return true;
        });
}

void NoteMarkdownView::rendered(std::unique_ptr<NoteDocument> document, int generation) {
    // A render of a style left since.
    if (generation != renderGeneration_)
        return;
    rendering_ = false;
    renderStop_.reset();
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

void NoteMarkdownView::stopRendering() {
    // Nor does one start again, in whatever style comes; one queued to start, or on its way back, is
    // dropped.
    stopped_ = true;
    ++renderGeneration_;
    if (renderStop_)
        *renderStop_ = true;
}

NoteMarkdownView::~NoteMarkdownView() {
    if (renderStop_)
        *renderStop_ = true;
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
    // A line scrolled to the capsule's top or bottom stops short of its outline instead of running
    // through it; the document's margin keeps the unscrolled text clear of the strips.
    const int depth = int(std::ceil(themedBorderDepth));
    browser_->viewport()->setMask(QRegion(0, depth, width(), std::max(0, height() - 2 * depth)));
    QWidget::resizeEvent(event);
}

} // namespace tavrine
