#include "ui/detail/NoteMarkdownView.h"

#include "core/appearance/CodeBlockColors.h"
#include "model/detail/NoteLinks.h"
#include "ui/detail/NoteCopy.h"
#include "ui/detail/NoteLayoutPacer.h"
#include "ui/detail/NoteRendering.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/ScrollBar.h"
#include "ui/text/CommandLineCapsule.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedBorder.h"
#include "ui/theme/ThemedCommandCapsule.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>

#include <array>
#include <cmath>
#include <utility>

namespace tavrine {

QVariant NoteDocument::loadResource(int, const QUrl&) {
    return {};
}

namespace {

// A colour in CIE L*a*b*, where distances are about as large as they look.
std::array<double, 3> lab(const QColor& color) {
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double r = linear(color.redF()), g = linear(color.greenF()), b = linear(color.blueF());
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// How far apart two colours look.
double lookDistance(const QColor& first, const QColor& second) {
    const std::array<double, 3> a = lab(first), b = lab(second);
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// How far a link's colour looks from the text's at least: enough to tell them apart at a glance,
// which a dark blue beside black text is not, whatever its saturation.
constexpr double linkDistance = 35;

// The first of the theme's colours for links that reads on the capsule and looks apart from the
// note's text; the one that looks furthest from it where none does. Links are underlined besides.
QColor noteLinkColor(const ThemeContext& theme, const QColor& text, const QColor& surface) {
    const QColor candidates[] = {theme.color(theme.tokens.accent), theme.color(theme.tokens.secondaryAccent),
                                 theme.system(SystemColor::blue),  theme.system(SystemColor::purple),
                                 theme.system(SystemColor::cyan),  theme.system(SystemColor::pink)};
    QColor furthest;
    double furthestDistance = -1;
    for (const QColor& candidate : candidates) {
        // A link is body text, not a bold label (pixelArt's blue on its dark brown).
        const QColor link = legibleOn(candidate, surface, bodyTextContrast);
        const double distance = lookDistance(link, text);
        if (distance >= linkDistance)
            return link;
        if (distance > furthestDistance) {
            furthestDistance = distance;
            furthest = link;
        }
    }
    return furthest;
}

// Enough of a note to tell its height at the widths a panel gives it: at 13 points, more than 220
// points of text (a wider view takes more, found as it is measured).
constexpr int headCharacters = 2 * 1024;

// A note shorter than this is freed at once.
constexpr int freedAtOnceBelow = 64 * 1024;

// Frees a document the view has let go of: a long one on a thread of its own, since freeing its blocks
// and their layouts takes longer than a frame.
void discard(NoteDocument* document) {
    if (document->characterCount() < freedAtOnceBelow) {
        delete document;
        return;
    }
    document->setParent(nullptr);
    NoteRendering::discard(document);
}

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
        // A block, or a table: a long one is made of many.
        const QTextBlock block = it.currentBlock();
        const int blockEnd =
            block.isValid() ? block.position() + block.length() - 1 : it.currentFrame()->lastPosition() + 1;
        if (blockEnd >= characters) {
            end = std::min(end, blockEnd);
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

// The status in the view's corner: a chip of the capsule's surface, rounded and outlined, over the text
// scrolled under it (the capsule itself may be translucent, so a plain box of its colour would look
// like a patch of another shade).
class StatusChip : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QColor outline = palette().color(QPalette::WindowText);
            outline.setAlphaF(0.3f);
            painter.setPen(QPen(outline, 1));
            painter.setBrush(palette().color(QPalette::Window));
            const qreal radius = std::min(6.0, height() / 2.0);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        }
        QLabel::paintEvent(event);
    }
};

// A copy gives the selection's Markdown, numbers and all, and its text as it reads.
class NoteBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

protected:
    QMimeData* createMimeDataFromSelection() const override { return noteMimeData(textCursor()); }
};

} // namespace

NoteMarkdownView::NoteMarkdownView(const QString& markdown, std::function<void(const QUrl&)> openLink,
                                   QWidget* parent)
    : NoteMarkdownView(markdown, CompactText(), std::move(openLink), parent) {}

NoteMarkdownView::NoteMarkdownView(const CompactText& note, std::function<void(const QUrl&)> openLink,
                                   QWidget* parent)
    : NoteMarkdownView(note.lengthAtMost() < renderedInBackgroundFrom ? note.toString() : QString(),
                       note.lengthAtMost() < renderedInBackgroundFrom ? CompactText() : note,
                       std::move(openLink), parent) {}

NoteMarkdownView::NoteMarkdownView(QString markdown, CompactText source,
                                   std::function<void(const QUrl&)> openLink, QWidget* parent)
    : QWidget(parent)
    , markdown_(std::move(markdown))
    , source_(std::move(source))
    , openLink_(std::move(openLink))
    , document_(new NoteDocument(this))
    , browser_(new NoteBrowser(this))
    , status_(new StatusChip(tr("Rendering note…"), this)) {
    setObjectName(u"noteMarkdown"_qs);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (!openLink_)
        openLink_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    document_->setDocumentMargin(padding);
    pacer_ = new NoteLayoutPacer(document_);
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
    // The width a note is laid out at when its browser takes it, before the view has one: a new widget's
    // is 100 pixels, at which a short note's first lines would be shaped a few words a line, to be laid
    // out again at once.
    browser_->resize(520, int(maxHeight));
    status_->hide();
    status_->setFont(Fonts::system(11, FontWeight::regular));
    status_->setContentsMargins(8, 2, 8, 2);
    connect(browser_, &QTextBrowser::anchorClicked, this, &NoteMarkdownView::linkClicked);
    browser_->installEventFilter(this);
    pacer_->setSliced([this] { followEnd(); });
    // The scroll bar reaches as far as the note is laid out: Qt would lay the rest out at once to show a
    // place past it (the bar's range is guessed from how much is done). Sent to its end, it goes on
    // there as the rest is laid out.
    QScrollBar* bar = browser_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // Scrolled back up: the end is no longer wanted.
        if (wantsEnd_ && value < followedTo_)
            wantsEnd_ = false;
        if (pacer_->isDone())
            return;
        const int most = std::max(0, int(pacer_->laidOutHeight()) - browser_->viewport()->height());
        if (value > most) {
            wantsEnd_ = wantsEnd_ || value >= bar->maximum();
            followedTo_ = most;
            bar->setValue(most);
        }
    });
    // The bar's range follows the laid-out size a turn of the event loop after the layout.
    connect(bar, &QScrollBar::rangeChanged, this, [this] { followEnd(); });
    render();
}

void NoteMarkdownView::render() {
    const ThemeContext theme = ThemeScope::context(this);
    const CodeBlockColors code = codeBlockColors(theme.preset());
    // The note lies on the command capsule, as command lines and code do, and is coloured as code is.
    const QColor surface = commandCapsuleSurface(theme);
    const NoteStyle style{
        .text = theme.color(code.text),
        .link = noteLinkColor(theme, theme.color(code.text), surface),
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
    // Quieter than the note, yet as legible as body text on the chip over the text scrolled under it.
    QPalette quiet = status_->palette();
    const QColor status = QColor::fromRgbF(0.7f * style.text.redF() + 0.3f * surface.redF(),
                                           0.7f * style.text.greenF() + 0.3f * surface.greenF(),
                                           0.7f * style.text.blueF() + 0.3f * surface.blueF());
    quiet.setColor(QPalette::WindowText, legibleOn(status, surface, bodyTextContrast));
    quiet.setColor(QPalette::Window, surface);
    status_->setPalette(quiet);
    if (stopped_ || rendered_ == style)
        return;
    rendered_ = style;
    renderedWidth_ = wrapWidth();
    // Rendered into a document that no view holds, so that nothing lays it out before its images have
    // become text: laying out an image reads its file (a FIFO there would stall the interface), whatever
    // the document's loadResource answers. The browser takes the document once it is done.
    if (!isLong()) {
        std::unique_ptr<NoteDocument> document = newDocument();
        renderNoteMarkdown(*document, markdown_, style, {}, renderedWidth_);
        hasNote_ = true;
        present(std::move(document));
        return;
    }
    rendering_ = true;
    // A note made again (at another width, in another style) stays shown until the new one is done; its
    // start is shown meanwhile, in the style it is rendered in.
    if (!hasNote_ || previewing_)
        showPreview(style);
    // Started once the view has joined its window, taken its theme and its width, so that it is
    // rendered once; a render in a style no longer wanted stops.
    const int generation = ++renderGeneration_;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation != renderGeneration_)
                return;
            if (!testAttribute(Qt::WA_Resized)) {
                awaitingWidth_ = true;
                return;
            }
            renderedWidth_ = wrapWidth();
            renderInBackground();
        },
        Qt::QueuedConnection);
}

qreal NoteMarkdownView::wrapWidth() const {
    // A paragraph long enough to be cut scrolls: the bar takes its room beside the text.
    const QScrollBar* bar = browser_->verticalScrollBar();
    if (testAttribute(Qt::WA_Resized) && bar->isVisible())
        return browser_->viewport()->width();
    const int shown = testAttribute(Qt::WA_Resized) ? width() : 520;
    return std::max(1, shown - bar->sizeHint().width());
}

void NoteMarkdownView::followWidth() {
    // Long paragraphs were cut where they wrap, or a long table's wide columns narrowed, at another
    // width: made again for this one.
    const qreal cut = noteCutWidth(*document_);
    if (cut > 0 && !rendering_ && !stopped_ && std::abs(cut - browser_->viewport()->width()) >= 1) {
        rendered_.reset();
        render();
    }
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
    renderStop_ = NoteRendering::start(
        [view, home = thread(), generation = renderGeneration_, markdown = markdown_, source = source_,
         style = *rendered_, width = renderedWidth_, margin = document_->documentMargin(),
         font = document_->defaultFont()](const NoteRendering::StopFlag& stop) mutable {
            if (markdown.isNull()) {
                std::optional<QString> decoded = NoteRendering::decode(source, stop);
                if (!decoded)
                    return false;
                markdown = std::move(*decoded);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [view, markdown] {
                        if (view)
                            view->decoded(markdown);
                    },
                    Qt::QueuedConnection);
            }
            auto document = std::make_shared<std::unique_ptr<NoteDocument>>(blankNote(margin, font));
            if (!renderNoteMarkdown(
                    **document, markdown, style, [&stop] { return stop.load(); }, width)) {
                // What was made is freed beside the next render, not before it.
                NoteRendering::discard(document->release());
                return false;
            }
            // Its layout made here, held back by a null page size: making one visits every block, which
            // for a long note takes longer than a frame.
            (*document)->setPageSize(QSizeF(0, 0));
            (*document)->documentLayout();
            (*document)->moveToThread(home);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [document, view, generation] {
                    // A note of megabytes is freed beside the interface, as one the view lets go of.
                    if (view)
                        view->rendered(std::move(*document), generation);
                    else
                        NoteRendering::discard(document->release());
                },
                Qt::QueuedConnection);
            return true;
        });
}

void NoteMarkdownView::decoded(const QString& markdown) {
    if (!markdown_.isNull() || stopped_)
        return;
    markdown_ = markdown;
    if (rendering_ && !hasNote_ && rendered_)
        showPreview(*rendered_);
}

void NoteMarkdownView::showPreview(const NoteStyle& style) {
    // Until it is decoded, only the status shows.
    if (markdown_.isNull()) {
        status_->show();
        placeStatus();
        return;
    }
    // Rendered here: a few kilobytes take a few milliseconds, and the render thread may be busy with
    // another note's. Not cut where it wraps: it is laid out whole as quickly.
    previewLength_ = notePreviewLength(markdown_, previewCharacters);
    std::unique_ptr<NoteDocument> preview = newDocument();
    renderNoteMarkdown(*preview, markdown_.left(previewLength_), style);
    const bool again = previewing_;
    hasNote_ = true;
    previewing_ = true;
    present(std::move(preview), again);
}

void NoteMarkdownView::rendered(std::unique_ptr<NoteDocument> document, int generation) {
    // A render of a style left since.
    if (generation != renderGeneration_) {
        NoteRendering::discard(document.release());
        return;
    }
    rendering_ = false;
    hasNote_ = true;
    renderStop_.reset();
    present(std::move(document), std::exchange(previewing_, false));
}

void NoteMarkdownView::present(std::unique_ptr<NoteDocument> document, bool keepPlace) {
    QScrollBar* bar = browser_->verticalScrollBar();
    const int scrolled = bar->value();
    const int anchor = browser_->textCursor().anchor();
    const int position = browser_->textCursor().position();
    const int shown = document_->characterCount();
    document->setParent(this);
    // Its layout, made with the pacer, would start at once at the document's page size: unset, its long
    // paragraphs would make one line a piece, and a first step of 2,000 pixels shape a megabyte of them.
    // A null size holds it back until the browser gives its width.
    if (!document->pageSize().isNull())
        document->setPageSize(QSizeF(0, 0));
    // Before the browser lays it out; the one of the document let go of lays out no more.
    pacer_->stop();
    pacer_ = new NoteLayoutPacer(document.get());
    pacer_->setSliced([this] { followEnd(); });
    browser_->setDocument(document.get());
    discard(std::exchange(document_, document.release()));
    // The note is read from its start: the browser's cursor (which it keeps in view) goes there.
    browser_->setTextCursor(QTextCursor(document_));
    bar->setValue(0);
    if (keepPlace && (scrolled > 0 || anchor != position)) {
        // The same text as the one shown, as far as that one goes: laid out that far now, so that the
        // place and the selection are the same, without a jump.
        const int end = document_->characterCount() - 1;
        pacer_->layOutTo(shown);
        QTextCursor selection(document_);
        selection.setPosition(std::min(anchor, end));
        selection.setPosition(std::min(position, end), QTextCursor::KeepAnchor);
        browser_->setTextCursor(selection);
        bar->setRange(
            0, std::max(bar->maximum(), int(pacer_->laidOutHeight()) - browser_->viewport()->height()));
        bar->setValue(scrolled);
    }
    status_->setVisible(previewing_);
    placeStatus();
    head_.reset();
    heights_.clear();
    updateGeometry();
    QMetaObject::invokeMethod(this, &NoteMarkdownView::followWidth, Qt::QueuedConnection);
}

bool NoteMarkdownView::isLaidOut() const {
    return pacer_->isDone();
}

void NoteMarkdownView::stopRendering() {
    // Nor does one start again, in whatever style comes; one queued to start, or on its way back, is
    // dropped.
    stopped_ = true;
    awaitingWidth_ = false;
    ++renderGeneration_;
    if (renderStop_)
        *renderStop_ = true;
    // Nor is the rest laid out: its slices would only redraw a picture on its way out.
    pacer_->stop();
}

NoteMarkdownView::~NoteMarkdownView() {
    if (renderStop_)
        *renderStop_ = true;
    pacer_->stop();
    // The browser lets go of the document first.
    delete std::exchange(browser_, nullptr);
    discard(std::exchange(document_, nullptr));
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

void NoteMarkdownView::followEnd() {
    if (!wantsEnd_)
        return;
    QScrollBar* bar = browser_->verticalScrollBar();
    const int most = pacer_->isDone()
                         ? bar->maximum()
                         : std::max(0, int(pacer_->laidOutHeight()) - browser_->viewport()->height());
    followedTo_ = std::min(most, bar->maximum());
    bar->setValue(followedTo_);
}

bool NoteMarkdownView::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+End and Ctrl+Home go to the note's end and start (the browser takes only End and Home, with
    // no key held), the end through the scroll bar, which reaches it once it is laid out.
    if (watched == browser_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const Qt::KeyboardModifiers held = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if ((key->key() == Qt::Key_End || key->key() == Qt::Key_Home) && held == Qt::ControlModifier) {
            browser_->verticalScrollBar()->triggerAction(key->key() == Qt::Key_End
                                                             ? QAbstractSlider::SliderToMaximum
                                                             : QAbstractSlider::SliderToMinimum);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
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

void NoteMarkdownView::placeStatus() {
    if (status_->isHidden())
        return;
    status_->adjustSize();
    // In the bottom corner, clear of the scroll bar.
    const int right = width() - int(padding) - browser_->verticalScrollBar()->sizeHint().width();
    status_->move(right - status_->width(), height() - int(padding / 2) - status_->height());
    status_->raise();
}

void NoteMarkdownView::resizeEvent(QResizeEvent* event) {
    browser_->setGeometry(rect());
    placeStatus();
    if (std::exchange(awaitingWidth_, false)) {
        renderedWidth_ = wrapWidth();
        renderInBackground();
    }
    // A line scrolled to the capsule's top or bottom stops short of its outline instead of running
    // through it; the document's margin keeps the unscrolled text clear of the strips.
    const int depth = int(std::ceil(themedBorderDepth));
    browser_->viewport()->setMask(QRegion(0, depth, width(), std::max(0, height() - 2 * depth)));
    QWidget::resizeEvent(event);
    QMetaObject::invokeMethod(this, &NoteMarkdownView::followWidth, Qt::QueuedConnection);
}

} // namespace tavrine
