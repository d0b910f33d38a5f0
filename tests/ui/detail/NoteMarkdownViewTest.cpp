// A note's Markdown: rendered as text only, loading nothing, opening only web and mail links; and
// the code block's size and colours.

#include "DetailTestSupport.h"

#include "core/appearance/CodeBlockColors.h"
#include "ui/detail/CodeBlock.h"
#include "ui/detail/NoteMarkdownView.h"
#include "ui/text/SelectableText.h"
#include "ui/theme/Contrast.h"
#include "ui/theme/ThemeScope.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextFragment>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tavrine::testing {
namespace {

// A note view on a themed host, shown at a width.
struct NoteFixture {
    explicit NoteFixture(const QString& markdown, std::function<void(const QUrl&)> open = {},
                         AppThemePreset preset = AppThemePreset::nativeGlass,
                         ColorScheme scheme = ColorScheme::light) {
        ThemeScope* scope = ThemeScope::attach(&host);
        scope->setInheritedColorScheme(scheme);
        scope->setPreset(preset);
        view = new NoteMarkdownView(markdown, std::move(open), &host);
        host.resize(650, 400);
        view->setGeometry(0, 0, 650, view->heightForWidth(650));
        host.show();
        QCoreApplication::processEvents();
    }

    QWidget host;
    NoteMarkdownView* view;
};

bool hasImages(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                return true;
        }
    }
    return false;
}

QStringList anchors(const QTextDocument& document) {
    QStringList hrefs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor())
                hrefs.append(it.fragment().charFormat().anchorHref());
        }
    }
    return hrefs;
}

TEST(NoteMarkdown, RendersBlocksAndShowsRawHtmlAsText) {
    NoteFixture note(
        u"# Title\n\n- one\n- **two**\n\n<b>bold?</b> <script>alert(1)</script>\n\n| a | b |\n|---|---|\n| 1 | 2 |\n"_qs);
    const QTextDocument& document = *note.view->document();
    EXPECT_EQ(document.begin().blockFormat().headingLevel(), 1);
    EXPECT_EQ(document.begin().text(), u"Title"_qs);
    const QString text = document.toPlainText();
    EXPECT_TRUE(text.contains(u"<b>bold?</b>"_qs));
    EXPECT_TRUE(text.contains(u"<script>alert(1)</script>"_qs));
    EXPECT_FALSE(text.contains(u"**"_qs));
}

TEST(NoteMarkdown, ImagesBecomeTheirAlternativeTextAndNothingIsLoaded) {
    QTemporaryDir folder;
    const QString image = folder.filePath(u"dot.png"_qs);
    QImage dot(4, 4, QImage::Format_ARGB32);
    dot.fill(Qt::red);
    ASSERT_TRUE(dot.save(image));
    NoteFixture note(u"Before ![a red dot](file://"_qs + image + u") after ![](dot.png) <img src=\""_qs +
                     image + u"\">"_qs);
    const QTextDocument& document = *note.view->document();
    EXPECT_FALSE(hasImages(document));
    EXPECT_TRUE(document.toPlainText().startsWith(u"Before a red dot after "_qs));
    EXPECT_TRUE(document.toPlainText().contains(u"<img src="_qs));
    // The document reads no file, even one that exists.
    auto* resources = static_cast<QTextDocument*>(note.view->document());
    EXPECT_FALSE(resources->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(image)).isValid());
    EXPECT_FALSE(
        resources->resource(QTextDocument::StyleSheetResource, QUrl::fromLocalFile(image)).isValid());
}

// A FIFO where a note's image would be: whoever opens it to read waits for a writer, and would stall
// the interface. The spy opens the write end without waiting, which works only while someone has it open
// to read; it then writes and closes it, so that a reader stuck in open() goes on and the test fails
// instead of hanging.
class FifoSpy {
public:
    explicit FifoSpy(const QString& path)
        : path_(QFile::encodeName(path)) {
        created_ = ::mkfifo(path_.constData(), 0600) == 0;
        watcher_ = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                look();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    bool created() const { return created_; }
    // Whether anyone opened the FIFO to read, up to now.
    bool opened() {
        look();
        return opened_;
    }

private:
    void look() {
        const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return; // ENXIO: no reader
        opened_ = true;
        [[maybe_unused]] const ssize_t written = ::write(fd, "not an image", 12);
        ::close(fd);
    }

    QByteArray path_;
    bool created_ = false;
    std::atomic<bool> opened_ = false;
    std::jthread watcher_; // last: stopped before the rest goes
};

TEST(NoteMarkdown, NoImageANoteNamesIsEverOpened) {
    QTemporaryDir folder;
    const QString previousFolder = QDir::currentPath();
    // Names without a folder were looked for in the working folder, with @2x and other suffixes.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    FifoSpy absolute(folder.filePath(u"absolute.png"_qs));
    FifoSpy url(folder.filePath(u"url.png"_qs));
    FifoSpy relative(folder.filePath(u"relative.png"_qs));
    FifoSpy bare(folder.filePath(u"bare"_qs));
    ASSERT_TRUE(absolute.created() && url.created() && relative.created() && bare.created());
    {
        NoteFixture note(u"# Pictures\n\n![one]("_qs + folder.filePath(u"absolute.png"_qs) +
                         u")\n\n![two](file://"_qs + folder.filePath(u"url.png"_qs) +
                         u") and ![three](relative.png) and ![](bare)\n\n"
                         u"| a | b |\n|---|---|\n| ![four](relative.png) | x |\n"_qs);
        // Laid out, painted, measured and themed again.
        note.view->grab();
        note.view->heightForWidth(300);
        ThemeScope::find(&note.host)->setPreset(AppThemePreset::pixelArt);
        QCoreApplication::processEvents();
        note.view->grab();
        EXPECT_FALSE(hasImages(*note.view->document()));
        EXPECT_EQ(note.view->document()->toPlainText(),
                  u"Pictures\none\ntwo and three and \na\nb\nfour\nx\n"_qs);
    }
    QDir::setCurrent(previousFolder);
    EXPECT_FALSE(absolute.opened());
    EXPECT_FALSE(url.opened());
    EXPECT_FALSE(relative.opened());
    EXPECT_FALSE(bare.opened());
}

TEST(NoteMarkdown, OnlyWebAndMailLinksStayLinksAndOpen) {
    std::vector<QUrl> opened;
    NoteFixture note(u"[web](https://example.com/a) [mail](mailto:me@example.com) [file](file:///etc/passwd) "
                     u"[script](javascript:alert(1)) [local](notes/other.md)"_qs,
                     [&](const QUrl& url) { opened.push_back(url); });
    const QTextDocument& document = *note.view->document();
    EXPECT_EQ(anchors(document), (QStringList{u"https://example.com/a"_qs, u"mailto:me@example.com"_qs}));
    EXPECT_EQ(document.toPlainText(), u"web mail file script local"_qs);
    for (const char* url : {"https://example.com/a", "file:///etc/passwd", "javascript:alert(1)",
                            "notes/other.md", "mailto:me@example.com"})
        emit note.view->browser()->anchorClicked(QUrl(QString::fromUtf8(url)));
    EXPECT_EQ(opened,
              (std::vector<QUrl>{QUrl(u"https://example.com/a"_qs), QUrl(u"mailto:me@example.com"_qs)}));
}

TEST(NoteMarkdown, ALongNoteScrollsWithinItsHeightFromItsStart) {
    QStringList lines;
    for (int i = 0; i < 80; ++i)
        lines.append(u"Paragraph "_qs + QString::number(i));
    NoteFixture note(lines.join(u"\n\n"_qs));
    EXPECT_EQ(note.view->height(), int(NoteMarkdownView::maxHeight));
    QScrollBar* bar = note.view->browser()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
}

TEST(NoteMarkdown, AShortNoteIsAsTallAsItsTextAndPadding) {
    NoteFixture note(u"One line."_qs);
    EXPECT_LT(note.view->height(), 60);
    EXPECT_GE(note.view->height(), int(2 * NoteMarkdownView::padding + 13));
    EXPECT_EQ(note.view->browser()->verticalScrollBar()->maximum(), 0);
}

// The capsule is dark on the light pixelArt and medievalScroll panels: a link or a scroll handle in
// the panel's colours would vanish on it.
TEST(NoteMarkdown, LinksAndTheScrollHandleReadOnTheCapsuleInEveryTheme) {
    QStringList lines{u"[manual](https://example.com)"_qs};
    for (int i = 0; i < 40; ++i)
        lines.append(u"Paragraph "_qs + QString::number(i));
    for (AppThemePreset preset : allAppThemePresets) {
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            SCOPED_TRACE(rawValue(preset).toStdString() + (scheme == ColorScheme::dark ? " dark" : " light"));
            NoteFixture note(lines.join(u"\n\n"_qs), {}, preset, scheme);
            NoteMarkdownView& view = *note.view;
            QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
            // The card the note lies on stands on the window's background.
            image.fill(ThemeScope::context(&view).system(SystemColor::windowBackground));
            static_cast<QWidget&>(view).render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            QScrollBar* bar = view.browser()->verticalScrollBar();
            ASSERT_TRUE(bar->isVisible());
            const int barLeft = bar->mapTo(&view, QPoint(0, 0)).x();
            // Beside the bar, where no text reaches: the capsule alone (its shade changes downwards).
            auto capsuleAt = [&](int y) { return image.pixelColor(barLeft - 4, y); };
            const QColor link = view.document()->begin().begin().fragment().charFormat().foreground().color();
            // Small text's contrast on the capsule's fill; its sheen lightens the top a little.
            for (int y = 4; y < view.height() - 4; y += 20)
                EXPECT_GE(contrastRatio(link, capsuleAt(y)), 4.0) << "at " << y;
            // The handle starts at the top of its column.
            double handle = 1;
            for (int y = 0; y < 40; ++y)
                handle = std::max(
                    handle, contrastRatio(image.pixelColor(barLeft + bar->width() - 5, y), capsuleAt(y)));
            EXPECT_GE(handle, 1.5);
        }
    }
}

TEST(NoteMarkdown, TheTabKeyMovesOnInsteadOfThroughLinks) {
    NoteFixture note(u"[a](https://a.example) [b](https://b.example)"_qs);
    EXPECT_TRUE(note.view->browser()->tabChangesFocus());
    EXPECT_FALSE(note.view->browser()->openLinks());
}

// Many short paragraphs: far taller than the view.
QString paragraphs(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(u"Paragraph "_qs + QString::number(i));
    return lines.join(u"\n\n"_qs);
}

// What the whole note takes at a width, up to the view's largest height: what the view must answer.
int wholeHeight(const QTextDocument& shown, int width) {
    std::unique_ptr<QTextDocument> copy(shown.clone());
    copy->setTextWidth(width);
    return int(
        std::ceil(std::min(NoteMarkdownView::maxHeight, copy->documentLayout()->documentSize().height())));
}

TEST(NoteMarkdown, SizeQueriesLayTheNoteOutOncePerWidth) {
    NoteFixture note(paragraphs(80));
    NoteMarkdownView& view = *note.view;
    const qreal shownWidth = view.document()->textWidth();
    const int before = view.sizeLayouts();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(view.heightForWidth(400), int(NoteMarkdownView::maxHeight));
    EXPECT_EQ(view.sizeLayouts(), before + 1);
    for (int i = 0; i < 3; ++i)
        view.heightForWidth(600);
    view.heightForWidth(400);
    view.sizeHint();
    EXPECT_EQ(view.sizeLayouts(), before + 2);
    // The shown document keeps the width its view gives it.
    EXPECT_EQ(view.document()->textWidth(), shownWidth);
}

// The height comes from the note's start when that is taller than the view, and from more of it when
// not: a very wide view, a long table first.
TEST(NoteMarkdown, IsAsTallAsTheWholeNoteUpToItsLargestHeight) {
    const QString longLine = QString(u"word "_qs).repeated(5000);
    QString table = u"| a | b |\n|---|---|\n"_qs;
    for (int i = 0; i < 400; ++i)
        table += u"| row "_qs + QString::number(i) + u" | cell text |\n"_qs;
    const struct {
        const char* name;
        QString markdown;
        int width;
    } cases[] = {
        {"one line", u"One line."_qs, 650},
        {"a few lines", u"# Title\n\nOne.\n\n- two\n- three\n"_qs, 300},
        {"many paragraphs", paragraphs(80), 650},
        {"a long line on a very wide view, then more", longLine + u"\n\n"_qs + paragraphs(200), 300000},
        {"only a long line on a very wide view", longLine + u"\n\n"_qs + longLine, 300000},
        {"a long table first", table + u"\nAfter.\n"_qs, 650},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NoteFixture note(c.markdown);
        EXPECT_EQ(note.view->heightForWidth(c.width), wholeHeight(*note.view->document(), c.width));
    }
}

// Every construct a note may hold, with blank lines between, so that it is cut wherever it can be.
TEST(NoteMarkdown, ALongNoteParsedInPartsRendersAsWhole) {
    const QString markdown =
        u"# Title\n\nText with **bold**, `code` and a [link](https://example.com).\n\n"
        u"- one\n- two\n\n  still two\n\n1. first\n2. second\n\nAfter the list.\n\n"
        u"```sh\nls -la\n\nwords in code\n```\n\nBetween.\n\n> quoted\n\nPlain.\n\n"
        u"| a | b |\n|---|---|\n| 1 | 2 |\n\nAfter the table.\n\n## Second\n\n"
        u"![picture](shot.png) alone.\n\n    indented code\n\nSetext\n======\n\nLast ~~words~~.\n"_qs;
    const NoteStyle style{.text = Qt::black,
                          .link = Qt::blue,
                          .codeText = Qt::darkGreen,
                          .codeBackground = Qt::lightGray,
                          .tableBorder = Qt::gray,
                          .code = QFont(u"monospace"_qs)};
    NoteDocument whole;
    renderNoteMarkdown(whole, markdown, style, markdown.size() + 1);
    NoteDocument parts;
    renderNoteMarkdown(parts, markdown, style, 1);
    EXPECT_EQ(parts.blockCount(), whole.blockCount());
    EXPECT_EQ(parts.toHtml(), whole.toHtml());
}

// A note long enough to be rendered on a worker thread.
QString longNote() {
    QString text = u"# Start\n\n[manual](https://example.com) and ![a shot](shot.png)\n\n"_qs;
    while (text.size() < NoteMarkdownView::renderedInBackgroundFrom)
        text += u"- a list item of ordinary words\n- and another one\n\nA paragraph between lists.\n\n"_qs;
    return text + u"Last ![the end](end.png) line."_qs;
}

TEST(NoteMarkdown, ALongNoteIsRenderedOffTheInterfaceThread) {
    QWidget host;
    ThemeScope* scope = ThemeScope::attach(&host);
    scope->setInheritedColorScheme(ColorScheme::light);
    scope->setPreset(AppThemePreset::nativeGlass);
    auto* view = new NoteMarkdownView(longNote(), {}, &host);
    host.resize(650, 400);
    view->setGeometry(0, 0, 650, view->heightForWidth(650));
    host.show();
    // Shown at once, at its largest, saying that it is being rendered.
    EXPECT_TRUE(view->isRendering());
    EXPECT_EQ(view->heightForWidth(650), int(NoteMarkdownView::maxHeight));
    EXPECT_EQ(view->document()->toPlainText(), u"Rendering note…"_qs);
    // The colours change once the rendering has started: the note comes in the new ones.
    QCoreApplication::processEvents();
    scope->setInheritedColorScheme(ColorScheme::dark);
    ASSERT_TRUE(waitUntil([&] { return !view->isRendering(); }, 60000));
    const QTextDocument& document = *view->document();
    EXPECT_EQ(document.begin().blockFormat().headingLevel(), 1);
    EXPECT_EQ(document.begin().text(), u"Start"_qs);
    EXPECT_FALSE(hasImages(document));
    EXPECT_TRUE(document.toPlainText().endsWith(u"Last the end line."_qs));
    NoteFixture dark(u"[manual](https://example.com)"_qs, {}, AppThemePreset::nativeGlass, ColorScheme::dark);
    EXPECT_EQ(document.begin().next().begin().fragment().charFormat().foreground().color(),
              dark.view->document()->begin().begin().fragment().charFormat().foreground().color());
    EXPECT_EQ(view->heightForWidth(650), int(NoteMarkdownView::maxHeight));
    EXPECT_EQ(view->browser()->verticalScrollBar()->value(), 0);
}

// Code blocks

struct CodeFixture {
    CodeFixture(const QString& text, AppThemePreset preset, const SearchHighlight& highlight = {}) {
        ThemeScope::attach(&host)->setPreset(preset);
        block = new CodeBlock(text, highlight, &host);
        host.resize(600, 400);
        block->setGeometry(0, 0, 600, block->heightForWidth(600));
        host.show();
        QCoreApplication::processEvents();
    }

    QWidget host;
    CodeBlock* block;
};

TEST(CodeBlock, IsAsTallAsItsLinesUpTo120) {
    CodeFixture empty(QString(), AppThemePreset::nativeGlass);
    EXPECT_EQ(empty.block->heightForWidth(600), 34);
    CodeFixture three(u"one\ntwo\nthree\n"_qs, AppThemePreset::nativeGlass);
    const int lineHeight = int(std::ceil(QFontMetricsF(three.block->text()->font()).lineSpacing()));
    const int height = three.block->heightForWidth(600);
    // Three lines (the final break adds none) and the 18 points of padding.
    EXPECT_GE(height, 3 * 15 + 18);
    EXPECT_LT(height, 4 * std::max(lineHeight, 15) + 18);
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many.append(u"line "_qs + QString::number(i));
    CodeFixture long_(many.join(u'\n'), AppThemePreset::nativeGlass);
    EXPECT_EQ(long_.block->heightForWidth(600), 120);
}

TEST(CodeBlock, KeepsItsLineBreaksWhenCopied) {
    CodeFixture code(u"echo one\necho two"_qs, AppThemePreset::terminalAscii);
    code.block->text()->selectAll();
    EXPECT_EQ(code.block->text()->selectedText(), u"echo one\necho two"_qs);
}

TEST(CodeBlock, TakesTheThemesCodeColours) {
    for (AppThemePreset preset : allAppThemePresets) {
        CodeFixture code(u"ls"_qs, preset);
        SCOPED_TRACE(rawValue(preset).toStdString());
        QImage image(code.block->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        code.block->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const ThemeContext theme = ThemeScope::context(code.block);
        const QColor background = theme.color(codeBlockColors(preset).background);
        // A pixel inside the block, past the text: the background alone.
        const QColor inside = image.pixelColor(image.width() - 30, image.height() / 2);
        EXPECT_NEAR(inside.alphaF(), background.alphaF(), 0.02);
        EXPECT_NEAR(inside.redF(), background.redF(), 0.02);
        EXPECT_NEAR(inside.blueF(), background.blueF(), 0.02);
    }
}

} // namespace
} // namespace tavrine::testing
