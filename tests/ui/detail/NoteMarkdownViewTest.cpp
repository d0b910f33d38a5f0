// A note's Markdown: rendered as text only, loading nothing, opening only web and mail links; and
// the code block's size and colours.

#include "DetailTestSupport.h"

#include "core/appearance/CodeBlockColors.h"
#include "ui/detail/CodeBlock.h"
#include "ui/detail/NoteCopy.h"
#include "ui/detail/NoteMarkdownView.h"
#include "ui/detail/NoteRendering.h"
#include "ui/text/SelectableText.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/ThemeScope.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QThread>
#include <QTimer>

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

// What a note's document shows, compactly: one line a block with its kind (heading, code line, rule,
// table cell), its quote level and indents, then its text with its inline styles marked: **bold**,
// _italic_, ~~struck~~, `code`, [link](href), a hard break as "⏎" and a space of a digit's width as "·".
QString structureOf(const QTextDocument& document) {
    QHash<QTextTable*, int> tables;
    QString out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        QStringList kind;
        if (QTextTable* table = QTextCursor(block).currentTable()) {
            const QTextTableCell cell = table->cellAt(block.position());
            const int index = tables.contains(table) ? tables[table] : tables[table] = int(tables.size());
            kind << u"table%1 %2,%3"_qs.arg(index).arg(cell.row()).arg(cell.column());
        }
        if (format.headingLevel() > 0)
            kind << u"h"_qs + QString::number(format.headingLevel());
        if (format.hasProperty(NoteBlock::codeInfo))
            kind << u"code(%1)"_qs.arg(format.stringProperty(NoteBlock::codeInfo));
        if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            kind << u"rule"_qs;
        if (format.intProperty(QTextFormat::BlockQuoteLevel) > 0)
            kind << u"quote"_qs + QString::number(format.intProperty(QTextFormat::BlockQuoteLevel));
        if (format.leftMargin() > 0)
            kind << u"left "_qs + QString::number(qRound(format.leftMargin()));
        if (format.textIndent() != 0)
            kind << u"hang"_qs;
        if (format.boolProperty(NoteBlock::continuesParagraph))
            kind << u"goes on"_qs;
        QString text;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat characters = it.fragment().charFormat();
            QString piece =
                it.fragment().text().replace(QChar::LineSeparator, u"⏎"_qs).replace(QChar(0x2007), u"·"_qs);
            const bool codeLine = format.hasProperty(NoteBlock::codeInfo);
            if (characters.fontFixedPitch() && !codeLine)
                piece = u'`' + piece + u'`';
            if (characters.fontStrikeOut())
                piece = u"~~"_qs + piece + u"~~"_qs;
            if (characters.fontItalic())
                piece = u'_' + piece + u'_';
            if (characters.fontWeight() >= QFont::DemiBold && format.headingLevel() == 0)
                piece = u"**"_qs + piece + u"**"_qs;
            if (characters.fontUnderline() && !characters.isAnchor())
                piece = u"<u>"_qs + piece + u"</u>"_qs;
            if (characters.isAnchor())
                piece = u'[' + piece + u"]("_qs + characters.anchorHref() + u')';
            text += piece;
        }
        out += kind.join(u", "_qs) + u" | "_qs + text + u'\n';
    }
    return out;
}

// Colours that tell the note's kinds of text apart, on white.
NoteStyle plainStyle() {
    return {.text = Qt::black,
            .link = Qt::blue,
            .codeText = Qt::darkGreen,
            .codeBackground = Qt::lightGray,
            .tableBorder = Qt::gray,
            .code = QFont(u"monospace"_qs)};
}

QString renderedStructure(const QString& markdown, const QFont& font = QFont(u"DejaVu Sans"_qs, 10)) {
    NoteDocument document;
    document.setDefaultFont(font);
    renderNoteMarkdown(document, markdown, plainStyle());
    return structureOf(document);
}

// A note of about `length` characters: the ordinary note of a few kinds, again and again.
QString repeatedNote(qsizetype length) {
    const QString unit = u"## Step\n\nRun `make` and **check** the [log](https://example.com/log).\n\n"
                         u"1. first\n2. second\n\n> quoted\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"_qs;
    QString text;
    while (text.size() + unit.size() < length)
        text += unit;
    return text;
}

// The twelve kinds of ordinary note, as a reviewed reference keeps their structure
// (tests/data/notes/ordinary-notes.txt; TAVRINE_WRITE_NOTE_REFERENCE=1 writes it anew for review).
TEST(NoteMarkdown, OrdinaryNotesKeepTheirReferenceStructure) {
    const std::pair<const char*, QString> notes[] = {
        {"nested lists",
         u"- fruit\n  - apple\n    - green\n  - pear\n- vegetables\n\n1. one\n   - inner\n2. two\n"_qs},
        {"numbered lists starting at 7",
         u"7. seventh\n8. eighth\n9. ninth\n10. tenth\n\n95) ninety-five\n96) ninety-six\n"_qs},
        {"items with two paragraphs", u"1. first paragraph\n\n   second paragraph\n\n2. next item\n"_qs},
        {"task lists", u"- [ ] open task\n- [x] done task\n- plain item\n"_qs},
        {"quotes with lists", u"> Quoted:\n>\n> - one\n> - two\n>\n> > nested quote\n\nAfter.\n"_qs},
        {"code in list items",
         u"1. Build:\n\n   ```sh\n   make -j4\n   make test\n   ```\n\n2. Run it.\n"_qs},
        {"tables", u"| name | port |\n|:-----|-----:|\n| web | 80 |\n| **db** | 5432 |\n"_qs},
        {"headings", u"# One\n\nText.\n\n## Two\n\n### Three\n\nSetext\n------\n\n---\n\nEnd.\n"_qs},
        {"inline and reference links",
         u"See [the site](https://example.com), <https://auto.example>, [ref][r] and [local](file.md).\n\n"
         u"[r]: https://example.com/ref \"Title\"\n"_qs},
        {"images", u"Before ![a shot](shot.png) after ![](empty.png).\n"_qs},
        {"emphasis across line breaks",
         u"Some *italic\ntext* and _under\nscores_ and **bold\nwords** and ~~gone~~ and `code`.\nHard  \nbreak.\n"_qs},
    };
    QString dump;
    for (const auto& [name, markdown] : notes)
        dump += u"## "_qs + QString::fromUtf8(name) + u'\n' + renderedStructure(markdown);
    // Just under and just over the length rendered in the background: the same blocks either way.
    const QString under = repeatedNote(NoteMarkdownView::renderedInBackgroundFrom - 10);
    const QString over = repeatedNote(NoteMarkdownView::renderedInBackgroundFrom + 200);
    NoteFixture shownUnder(under);
    NoteFixture shownOver(over);
    ASSERT_TRUE(waitUntil([&] { return !shownOver.view->isRendering(); }, 60000));
    const QString underStructure = structureOf(*shownUnder.view->document());
    const QString overStructure = structureOf(*shownOver.view->document());
    EXPECT_EQ(underStructure, renderedStructure(under, shownUnder.view->document()->defaultFont()));
    EXPECT_EQ(overStructure, renderedStructure(over, shownOver.view->document()->defaultFont()));
    const auto firstLines = [](const QString& structure) {
        const QStringList lines = structure.split(u'\n', Qt::SkipEmptyParts);
        return u"%1 blocks, starting:\n"_qs.arg(lines.size()) + lines.mid(0, 14).join(u'\n') + u'\n';
    };
    dump += u"## just under the background threshold\n"_qs + firstLines(underStructure);
    dump += u"## just over the background threshold\n"_qs + firstLines(overStructure);

    const QString path = QStringLiteral(TAVRINE_TEST_DATA_DIR "/notes/ordinary-notes.txt");
    if (qEnvironmentVariableIsSet("TAVRINE_WRITE_NOTE_REFERENCE")) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(dump.toUtf8());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString reference = QString::fromUtf8(file.readAll());
    const QStringList expected = reference.split(u'\n');
    const QStringList actual = dump.split(u'\n');
    for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        ASSERT_EQ(actual.value(i).toStdString(), expected.value(i).toStdString()) << "line " << i + 1;
    }
}

// The first block of a document showing `text`.
QTextBlock blockWith(const QTextDocument& document, const QString& text) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text().contains(text))
            return block;
    }
    return {};
}

// Items 10 to 19 of a list copy as "10." to "19.", in the Markdown and in the HTML, and the text.
TEST(NoteMarkdown, ACopiedSelectionKeepsItsListNumbers) {
    QString markdown = u"Steps:\n\n"_qs;
    for (int i = 1; i <= 25; ++i)
        markdown += QString::number(i) + u". step **"_qs + QString::number(i) + u"**\n"_qs;
    NoteDocument document;
    renderNoteMarkdown(document, markdown, plainStyle());
    QTextCursor selection(&document);
    selection.setPosition(blockWith(document, u"step 10"_qs).position());
    const QTextBlock last = blockWith(document, u"step 19"_qs);
    selection.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    const NoteCopy copy = noteCopy(selection);
    QString expected;
    QString text;
    for (int i = 10; i <= 19; ++i) {
        expected += QString::number(i) + u". step **"_qs + QString::number(i) + u"**\n"_qs;
        text += (i > 10 ? u"\n"_qs : QString()) + QString::number(i) + u". step "_qs + QString::number(i);
    }
    EXPECT_EQ(copy.markdown, expected);
    EXPECT_EQ(copy.text, text);
    // Pasted elsewhere, the numbers are the note's: written out, not left to a list's counting.
    for (int i = 10; i <= 19; ++i)
        EXPECT_TRUE(copy.html.contains(u">"_qs + QString::number(i) + u". step <b>"_qs)) << i;
    EXPECT_FALSE(copy.html.contains(u"<ol"_qs));
    // Read back, the Markdown is the same list, from 10.
    NoteDocument again;
    renderNoteMarkdown(again, copy.markdown, plainStyle());
    EXPECT_TRUE(again.begin().text().trimmed().startsWith(u"10. "_qs));
    EXPECT_EQ(blockWith(again, u"step 19"_qs).text().trimmed(), u"19. step 19"_qs);
}

// A selection of each kind of block copies as the Markdown it came from.
TEST(NoteMarkdown, ACopiedSelectionIsItsMarkdown) {
    const QString cases[] = {
        u"# Title\n\nText with **bold**, *italic*, ~~gone~~, `code` and a [link](https://example.com).\n"_qs,
        u"- one\n- two\n  - nested\n"_qs,
        u"> quoted\n>\n> - item\n"_qs,
        u"1. Build:\n\n   ```sh\n   make\n   ```\n\n2. Run.\n"_qs,
        u"| a | b |\n| --- | --- |\n| 1 | 2 |\n"_qs,
        u"- [ ] open\n- [x] done\n"_qs,
        u"Above.\n\n---\n\nBelow.\n"_qs,
    };
    for (const QString& markdown : cases) {
        SCOPED_TRACE(markdown.toStdString());
        NoteDocument document;
        renderNoteMarkdown(document, markdown, plainStyle());
        QTextCursor all(&document);
        all.select(QTextCursor::Document);
        const NoteCopy copy = noteCopy(all);
        NoteDocument again;
        renderNoteMarkdown(again, copy.markdown, plainStyle());
        EXPECT_EQ(structureOf(again), structureOf(document)) << copy.markdown.toStdString();
    }
}

// A paragraph longer than Qt lays out at once stays one paragraph: the same text with no break put in,
// wrapping as the whole would, and copied whole.
TEST(NoteMarkdown, AVeryLongParagraphStaysOneParagraph) {
    QString paragraph;
    for (int i = 0; paragraph.size() < 42000; ++i)
        paragraph += u"word"_qs + QString::number(i % 97) + (i % 13 == 0 ? u", **bold** "_qs : u" "_qs);
    paragraph = paragraph.trimmed();
    const qreal width = 600;
    NoteDocument document;
    document.setDocumentMargin(NoteMarkdownView::padding);
    document.setDefaultFont(QFont(u"DejaVu Sans"_qs, 10));
    ASSERT_TRUE(renderNoteMarkdown(document, u"Before.\n\n"_qs + paragraph + u"\n\nAfter.\n"_qs, plainStyle(),
                                   {}, width));
    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    const NoteCopy copy = noteCopy(all);
    QString shown = paragraph;
    shown.replace(u"**"_qs, QString());
    EXPECT_EQ(copy.text, u"Before.\n"_qs + shown + u"\nAfter."_qs);
    EXPECT_EQ(copy.markdown, u"Before.\n\n"_qs + paragraph + u"\n\nAfter.\n"_qs);
    // Laid out at its width, its pieces make the lines the whole paragraph makes, none of them short
    // but its last.
    document.setPageSize(QSizeF(width, -1));
    document.documentLayout()->documentSize();
    NoteDocument whole;
    whole.setDocumentMargin(NoteMarkdownView::padding);
    whole.setDefaultFont(document.defaultFont());
    renderNoteMarkdown(whole, paragraph, plainStyle());
    whole.setPageSize(QSizeF(width, -1));
    whole.documentLayout()->documentSize();
    int pieces = 0;
    int lines = 0;
    for (QTextBlock block = document.begin().next(); block.isValid() && !block.text().startsWith(u"After"_qs);
         block = block.next()) {
        ++pieces;
        lines += block.layout()->lineCount();
    }
    EXPECT_GT(pieces, 3);
    EXPECT_EQ(lines, whole.begin().layout()->lineCount());
}

// A table of `rows` rows of four cells, one of them right-aligned.
QString longTable(int rows) {
    QString markdown = u"| node | port | team | state |\n|---|--:|---|---|\n"_qs;
    for (int i = 0; i < rows; ++i)
        markdown += u"| node-"_qs + QString::number(i) + u" | "_qs + QString::number(8 + i % 9000) +
                    u" | team "_qs + QString::number(i % 40) +
                    (i == 7 ? u" | **a\\|b** |\n"_qs : u" | ok |\n"_qs);
    return markdown;
}

// Where each cell of a long table's row starts (or ends, for the right-aligned column), laid out.
std::vector<qreal> cellEdges(const QTextBlock& block) {
    const QTextLayout* layout = block.layout();
    const QTextLine line = layout->lineAt(0);
    const QString text = block.text();
    std::vector<qreal> edges{line.cursorToX(0)};
    for (qsizetype tab = text.indexOf(u'\t'), cell = 1; tab >= 0;
         tab = text.indexOf(u'\t', tab + 1), ++cell) {
        // The port column is aligned right: where it ends lines up.
        const qsizetype end = text.indexOf(u'\t', tab + 1);
        edges.push_back(line.cursorToX(int(cell == 1 ? end : tab + 1)));
    }
    return edges;
}

// A table of 20,000 rows is a block per row, not a table Qt lays out whole, and its columns line up:
// each column's cells start at one x (end, for a right-aligned one) on every row, a row on one line.
TEST(NoteMarkdown, ALongTableIsDrawnAsRowsWhoseColumnsLineUp) {
    NoteDocument document;
    ASSERT_TRUE(renderNoteMarkdown(document, longTable(20000), plainStyle()));
    EXPECT_TRUE(document.rootFrame()->childFrames().isEmpty());
    document.setTextWidth(650);
    document.documentLayout()->documentSize();
    std::optional<std::vector<qreal>> edges;
    int rows = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text().isEmpty())
            continue;
        ++rows;
        ASSERT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
        const std::vector<qreal> row = cellEdges(block);
        ASSERT_EQ(row.size(), 4u) << block.text().toStdString();
        if (!edges)
            edges = row;
        for (size_t c = 0; c < row.size(); ++c)
            ASSERT_NEAR(row[c], (*edges)[c], 0.5) << block.text().toStdString() << " column " << c;
    }
    EXPECT_EQ(rows, 20001);
    // The columns do not run into one another.
    EXPECT_LT((*edges)[0], (*edges)[1]);
    EXPECT_LT((*edges)[1], (*edges)[2]);
    EXPECT_LT((*edges)[2], (*edges)[3]);
    EXPECT_EQ(blockWith(document, u"node-19999"_qs).text(), u"node-19999\t2007\tteam 39\tok"_qs);
    // A short table stays a table.
    NoteDocument small;
    renderNoteMarkdown(small, longTable(10), plainStyle());
    EXPECT_EQ(small.rootFrame()->childFrames().size(), 1);
}

// A long table too wide for the view shares its width: one long cell does not push the other columns
// out of sight, its row wraps, and every other row stays on one line within the view.
TEST(NoteMarkdown, ALongTableTooWideSharesTheViewsWidth) {
    QString markdown = u"| a | b | c | d |\n|---|---|---|---|\n"_qs;
    for (int i = 0; i < 100; ++i)
        markdown += u"| r"_qs + QString::number(i) + u" | "_qs +
                    (i == 2 ? QString(u"long words "_qs).repeated(60) : u"short"_qs) + u" | x | y |\n"_qs;
    const qreal width = 650;
    NoteDocument document;
    ASSERT_TRUE(renderNoteMarkdown(document, markdown, plainStyle(), {}, width));
    EXPECT_EQ(noteCutWidth(document), width); // made again at another width
    document.setTextWidth(width);
    document.documentLayout()->documentSize();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text().isEmpty() || block.text().contains(u"long words"_qs))
            continue;
        ASSERT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
        EXPECT_LE(block.layout()->lineAt(0).naturalTextRect().right(), width) << block.text().toStdString();
    }
    EXPECT_GT(blockWith(document, u"long words"_qs).layout()->lineCount(), 1);
}

// Rows copied from a long table are its Markdown rows, the first of them as the header, and its text
// with the cells apart by tabs; the whole table copies back as the same table.
TEST(NoteMarkdown, ALongTablesRowsCopyBackAsMarkdown) {
    NoteDocument document;
    ASSERT_TRUE(
        renderNoteMarkdown(document, u"Nodes:\n\n"_qs + longTable(500) + u"\nAfter.\n"_qs, plainStyle()));
    QTextCursor selection(&document);
    selection.setPosition(blockWith(document, u"node-6\t"_qs).position());
    const QTextBlock last = blockWith(document, u"node-8\t"_qs);
    selection.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    const NoteCopy copy = noteCopy(selection);
    EXPECT_EQ(copy.markdown, u"| node-6 | 14 | team 6 | ok |\n| --- | --- | --- | --- |\n"
                             u"| node-7 | 15 | team 7 | **a\\|b** |\n| node-8 | 16 | team 8 | ok |\n"_qs);
    EXPECT_EQ(copy.text, u"node-6\t14\tteam 6\tok\nnode-7\t15\tteam 7\ta|b\nnode-8\t16\tteam 8\tok"_qs);
    EXPECT_TRUE(
        copy.html.contains(u"<tr><td>node-7</td><td>15</td><td>team 7</td><td><b>a|b</b></td></tr>"_qs))
        << copy.html.toStdString();

    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    const NoteCopy whole = noteCopy(all);
    EXPECT_TRUE(whole.markdown.startsWith(
        u"Nodes:\n\n| node | port | team | state |\n| --- | --- | --- | --- |\n| node-0 | 8 | team 0 | ok |\n"_qs))
        << whole.markdown.left(200).toStdString();
    EXPECT_TRUE(whole.markdown.endsWith(u"| node-499 | 507 | team 19 | ok |\n\nAfter.\n"_qs));
    NoteDocument again;
    renderNoteMarkdown(again, whole.markdown, plainStyle());
    EXPECT_EQ(again.toPlainText(), document.toPlainText());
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
    // Shown at once, at its largest, its start rendered while the rest is.
    EXPECT_TRUE(view->isRendering());
    EXPECT_TRUE(view->isPreviewing());
    EXPECT_EQ(view->heightForWidth(650), int(NoteMarkdownView::maxHeight));
    EXPECT_EQ(view->document()->begin().text(), u"Start"_qs);
    EXPECT_FALSE(view->document()->toPlainText().contains(u"the end"_qs));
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

// Lines of a pasted log, numbered from `from`.
QString logLines(int from, int count) {
    QString text;
    for (int i = from; i < from + count; ++i)
        text += u"2026-12-15 07:00:"_qs + QString::number(i % 60).rightJustified(2, u'0') + u" worker "_qs +
                QString::number(i % 16) + u" finished job "_qs + QString::number(i) + u" ok\n"_qs;
    return text;
}

// A note the renders below take some time over: a pasted log of about 2 MB.
QString pastedLog() {
    return u"Night run:\n\n"_qs + logLines(0, 40000);
}

// A view on a themed host, rendering a long note.
struct RenderingNote {
    explicit RenderingNote(const QString& markdown) {
        ThemeScope* scope = ThemeScope::attach(&host);
        scope->setInheritedColorScheme(ColorScheme::light);
        scope->setPreset(AppThemePreset::nativeGlass);
        view = new NoteMarkdownView(markdown, {}, &host);
        host.resize(650, 400);
        view->setGeometry(0, 0, 650, view->heightForWidth(650));
        host.show();
    }

    QWidget host;
    QPointer<NoteMarkdownView> view;
};

// Holds the render thread, as another note's render does, until released.
struct HeldRenders {
    HeldRenders() {
        NoteRendering::start([this](const NoteRendering::StopFlag& stop) {
            held = true;
            while (!released && !stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return true;
        });
        waitUntil([this] { return held.load(); }, 10000);
    }
    ~HeldRenders() { released = true; }

    std::atomic<bool> held = false;
    std::atomic<bool> released = false;
};

// A long note of every shape shows its start before its render ends: the note's start as the whole
// note shows it, copied as such, with a status saying that the rest comes; the whole note then takes
// its place where it was scrolled to and selected.
TEST(NoteMarkdown, ALongNoteShowsItsStartWhileTheRestIsRendered) {
    QString table = u"| node | port | team | state |\n|---|--:|---|---|\n"_qs;
    QString paragraph;
    QString log;
    for (int i = 0; table.size() < 2 * NoteMarkdownView::renderedInBackgroundFrom; ++i) {
        table += u"| node-%1 | %2 | team %3 | ok |\n"_qs.arg(i).arg(8000 + i).arg(i % 7);
        paragraph += u"word%1 and *some* more words of a paragraph that goes on "_qs.arg(i);
        log += u"2026-12-15 07:00 worker %1 finished job %2 ok\n"_qs.arg(i % 16).arg(i);
    }
    const QString shapes[] = {longNote(), table, paragraph, u"Night run:\n\n"_qs + log};
    for (const QString& markdown : shapes) {
        SCOPED_TRACE(markdown.left(40).toStdString());
        NoteDocument whole;
        whole.setDocumentMargin(NoteMarkdownView::padding);
        renderNoteMarkdown(whole, markdown, plainStyle());
        std::optional<HeldRenders> held(std::in_place);
        RenderingNote note(markdown);
        QCoreApplication::processEvents();
        ASSERT_TRUE(note.view->isRendering());
        ASSERT_TRUE(note.view->isPreviewing());
        EXPECT_TRUE(note.view->showsNote());
        const QString start = note.view->document()->toPlainText();
        EXPECT_GT(start.size(), 1000);
        EXPECT_LT(start.size(), whole.characterCount() / 2);
        // Apart from where a long paragraph of the whole note is cut into blocks.
        const auto text = [](QString shown) { return shown.remove(u'\n'); };
        EXPECT_TRUE(text(whole.toPlainText()).startsWith(text(start))) << start.right(80).toStdString();
        const QLabel* status = note.view->findChild<QLabel*>();
        ASSERT_NE(status, nullptr);
        EXPECT_TRUE(status->isVisible());
        // In the view's bottom corner, clear of the scroll bar.
        EXPECT_GT(status->geometry().left(), note.view->width() / 2);
        EXPECT_GT(status->geometry().top(), note.view->height() / 2);
        EXPECT_LT(status->geometry().right(),
                  note.view->width() - note.view->browser()->verticalScrollBar()->width());
        // Scrolled down a little, a few lines selected and copied.
        QScrollBar* bar = note.view->browser()->verticalScrollBar();
        ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 100; }, 10000));
        bar->setValue(100);
        QTextCursor selection(note.view->document());
        selection.setPosition(start.size() / 3);
        selection.setPosition(start.size() / 2, QTextCursor::KeepAnchor);
        note.view->browser()->setTextCursor(selection);
        bar->setValue(100);
        const QString selected = selection.selectedText();
        EXPECT_EQ(noteCopy(selection).text, noteCopy(note.view->browser()->textCursor()).text);
        held.reset();
        ASSERT_TRUE(waitUntil([&] { return !note.view->isRendering(); }, 60000));
        EXPECT_FALSE(note.view->isPreviewing());
        EXPECT_FALSE(status->isVisible());
        EXPECT_EQ(text(note.view->document()->toPlainText()), text(whole.toPlainText()));
        EXPECT_EQ(
            text(note.view->browser()->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n')),
            text(QString(selected).replace(QChar::ParagraphSeparator, u'\n')));
        EXPECT_EQ(bar->value(), 100);
    }
}

// A long note as the library keeps it is decoded on the render thread, not while its detail opens
// (megabytes take longer than a frame): only the status shows until then, then its start and the
// whole note, as from its text. A short one is decoded at once.
TEST(NoteMarkdown, ALongNoteIsDecodedOffTheInterfaceThread) {
    const QString markdown = pastedLog();
    std::optional<HeldRenders> held(std::in_place);
    QWidget host;
    ThemeScope* scope = ThemeScope::attach(&host);
    scope->setInheritedColorScheme(ColorScheme::light);
    scope->setPreset(AppThemePreset::nativeGlass);
    auto* view = new NoteMarkdownView(CompactText(markdown), {}, &host);
    host.resize(650, 400);
    view->setGeometry(0, 0, 650, view->heightForWidth(650));
    host.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->markdown().isNull());
    EXPECT_TRUE(view->isRendering());
    EXPECT_FALSE(view->showsNote());
    const QLabel* status = view->findChild<QLabel*>();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    held.reset();
    ASSERT_TRUE(waitUntil([&] { return view->showsNote(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return !view->isRendering(); }, 60000));
    EXPECT_EQ(view->markdown(), markdown);
    EXPECT_FALSE(status->isVisible());
    RenderingNote fromText(markdown);
    ASSERT_TRUE(waitUntil([&] { return !fromText.view->isRendering(); }, 60000));
    EXPECT_EQ(view->document()->toPlainText(), fromText.view->document()->toPlainText());

    NoteMarkdownView shortNote(CompactText(u"# Short\n\nA note."_qs));
    EXPECT_EQ(shortNote.markdown(), u"# Short\n\nA note."_qs);
    EXPECT_FALSE(shortNote.isRendering());
    EXPECT_TRUE(shortNote.showsNote());
}

TEST(NoteMarkdown, AViewThatGoesStopsItsRender) {
    const NoteRendering::Counts before = NoteRendering::counts();
    auto note = std::make_unique<RenderingNote>(pastedLog());
    ASSERT_TRUE(waitUntil([&] { return NoteRendering::counts().running == 1; }, 10000));
    note.reset();
    ASSERT_TRUE(waitUntil([&] { return NoteRendering::counts().running == 0; }, 60000));
    EXPECT_EQ(NoteRendering::counts().started, before.started + 1);
    EXPECT_EQ(NoteRendering::counts().stopped, before.stopped + 1);
}

TEST(NoteMarkdown, QuittingStopsTheRenderInsteadOfWaitingForIt) {
    const NoteRendering::Counts before = NoteRendering::counts();
    RenderingNote note(pastedLog());
    ASSERT_TRUE(waitUntil([&] { return NoteRendering::counts().running == 1; }, 10000));
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // Quitting returned once the render had stopped: nothing of it runs on, nothing comes back.
    EXPECT_EQ(NoteRendering::counts().running, 0);
    EXPECT_EQ(NoteRendering::counts().stopped, before.stopped + 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(note.view->isRendering());
}

// How far a document's layout goes at each turn of the event loop, from the turn it is made on.
class LayoutTurns {
public:
    explicit LayoutTurns(const QTextDocument& document)
        : document_(document)
        , reached_(laidOutTo(document)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }
    // Looks now as a turn does.
    void look() {
        const int now = laidOutTo(document_);
        longestStep_ = std::max(longestStep_, now - reached_);
        reached_ = now;
        ++count_;
    }
    void stop() { timer_.stop(); }
    int longestStep() const { return longestStep_; }
    int count() const { return count_; }

private:
    const QTextDocument& document_;
    int reached_;
    int longestStep_ = 0;
    int count_ = 0;
    QTimer timer_;
};

// A long note is laid out on the interface's thread a short way at a time, the event loop turning
// between (Qt's own steps grow to 200,000 characters), to its end, as it would be laid out at once;
// its scroll bar reaches only as far as it is laid out.
TEST(NoteMarkdown, ALongNoteIsLaidOutAShortWayAtATime) {
    RenderingNote note(pastedLog());
    ASSERT_TRUE(waitUntil([&] { return !note.view->isRendering(); }, 60000));
    const QTextDocument& document = *note.view->document();
    // Dragged to its end meanwhile, the scroll bar stops where the layout has come, instead of Qt
    // laying the rest out at once to show it.
    QScrollBar* bar = note.view->browser()->verticalScrollBar();
    // Once some is done, the browser guesses the whole height from it.
    ASSERT_TRUE(waitUntil([&] { return laidOutTo(document) > document.characterCount() / 20; }, 60000));
    bar->setValue(bar->maximum());
    note.view->browser()->viewport()->repaint();
    EXPECT_LT(laidOutTo(document), document.characterCount() / 2);
    LayoutTurns turns(document);
    ASSERT_TRUE(waitUntil([&] { return note.view->isLaidOut(); }, 60000));
    turns.stop();
    EXPECT_EQ(laidOutTo(document), document.characterCount());
    bar->setValue(bar->maximum());
    EXPECT_GT(bar->value(), 0);
    EXPECT_GT(turns.count(), 10);
    EXPECT_LT(turns.longestStep(), 64 * 1024);
    std::unique_ptr<QTextDocument> atOnce(document.clone());
    atOnce->setPageSize(document.pageSize());
    EXPECT_NEAR(atOnce->documentLayout()->documentSize().height(),
                document.documentLayout()->documentSize().height(), 0.5);
}

// Asked for its end before it is laid out (Ctrl+End, End, the scroll bar sent to its end, PageDown
// held), a long note goes on being laid out a short way at a time, the event loop turning between,
// instead of all at once; it shows its end once it is laid out when its end was asked for.
TEST(NoteMarkdown, AskedForItsEndALongNoteIsStillLaidOutAShortWayAtATime) {
    struct Action {
        const char* name;
        std::function<void(QTextBrowser&)> act;
        bool toEnd;
    };
    const Action actions[] = {
        {"Ctrl+End",
         [](QTextBrowser& browser) { QTest::keyClick(&browser, Qt::Key_End, Qt::ControlModifier); }, true},
        {"Ctrl+Shift+End",
         [](QTextBrowser& browser) {
             QTest::keyClick(&browser, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
         },
         true},
        {"End", [](QTextBrowser& browser) { QTest::keyClick(&browser, Qt::Key_End); }, true},
        {"scroll bar to its end",
         [](QTextBrowser& browser) {
             browser.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
         },
         true},
        {"PageDown held",
         [](QTextBrowser& browser) {
             for (int i = 0; i < 40; ++i)
                 QTest::keyClick(&browser, Qt::Key_PageDown);
         },
         false},
    };
    for (const Action& action : actions) {
        SCOPED_TRACE(action.name);
        RenderingNote note(pastedLog());
        ASSERT_TRUE(waitUntil([&] { return !note.view->isRendering(); }, 60000));
        const QTextDocument& document = *note.view->document();
        QTextBrowser& browser = *note.view->browser();
        browser.setFocus();
        ASSERT_TRUE(waitUntil([&] { return laidOutTo(document) > document.characterCount() / 20; }, 60000));
        LayoutTurns turns(document);
        action.act(browser);
        browser.viewport()->repaint();
        turns.look();
        ASSERT_TRUE(waitUntil([&] { return note.view->isLaidOut(); }, 60000));
        QCoreApplication::processEvents();
        turns.stop();
        EXPECT_LT(turns.longestStep(), 64 * 1024);
        QScrollBar* bar = browser.verticalScrollBar();
        if (action.toEnd) {
            EXPECT_GT(bar->maximum(), 0);
            EXPECT_EQ(bar->value(), bar->maximum());
        }
    }
}

// A view told that it goes (its detail closed, its picture fading out) lays no more of its note out:
// each slice would only cost the interface's thread and redraw a picture on its way out.
TEST(NoteMarkdown, AViewThatIsGoingLaysNoMoreOut) {
    RenderingNote note(pastedLog());
    ASSERT_TRUE(waitUntil([&] { return !note.view->isRendering(); }, 60000));
    const QTextDocument& document = *note.view->document();
    ASSERT_TRUE(waitUntil([&] { return laidOutTo(document) > 0; }, 60000));
    ASSERT_FALSE(note.view->isLaidOut());
    note.view->stopRendering();
    const int reached = laidOutTo(document);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        note.view->browser()->viewport()->repaint();
    }
    EXPECT_EQ(laidOutTo(document), reached);
}

// Made again at a new width, a long note stays shown meanwhile, not taken off for a placeholder, and its long
// paragraph is still the one paragraph of the same text, now cut where it wraps at that width.
TEST(NoteMarkdown, AWidthChangeKeepsTheNoteShownAndItsParagraphWhole) {
    QString paragraph;
    for (int i = 0; paragraph.size() < 3 * NoteMarkdownView::renderedInBackgroundFrom; ++i)
        paragraph += u"word"_qs + QString::number(i % 97) + (i % 13 == 0 ? u", **bold** "_qs : u" "_qs);
    paragraph = paragraph.trimmed();
    const QString markdown = u"Before.\n\n"_qs + paragraph + u"\n\nAfter.\n"_qs;
    RenderingNote note(markdown);
    ASSERT_TRUE(waitUntil([&] { return !note.view->isRendering(); }, 60000));
    auto copyAll = [&] {
        QTextCursor all(note.view->document());
        all.select(QTextCursor::Document);
        return noteCopy(all);
    };
    const NoteCopy before = copyAll();
    EXPECT_EQ(before.markdown, markdown);
    const qreal firstWidth = noteCutWidth(*note.view->document());
    EXPECT_GT(firstWidth, 0);

    note.view->setGeometry(0, 0, 420, note.view->heightForWidth(420));
    ASSERT_TRUE(waitUntil([&] { return note.view->isRendering(); }, 5000));
    EXPECT_TRUE(note.view->document()->toPlainText().startsWith(u"Before."_qs));
    ASSERT_TRUE(waitUntil([&] { return !note.view->isRendering() && note.view->isLaidOut(); }, 60000));
    const qreal secondWidth = noteCutWidth(*note.view->document());
    EXPECT_LT(secondWidth, firstWidth);
    const NoteCopy after = copyAll();
    EXPECT_EQ(after.markdown, markdown);
    EXPECT_EQ(after.text, before.text);
    // Every piece of the paragraph but its last ends with a full line at the new width.
    const QTextDocument& document = *note.view->document();
    int pieces = 0;
    for (QTextBlock block = document.begin().next(); block.next().isValid(); block = block.next()) {
        ++pieces;
        EXPECT_GT(block.layout()->lineCount(), 0);
    }
    EXPECT_GT(pieces, 3);
}

// Freeing a long note's blocks takes longer than a frame: the document of a closed view is freed on
// another thread.
TEST(NoteMarkdown, AClosedLongNoteIsFreedOffTheInterfaceThread) {
    auto note = std::make_unique<RenderingNote>(pastedLog());
    ASSERT_TRUE(waitUntil([&] { return !note->view->isRendering(); }, 60000));
    std::atomic<QThread*> freedOn = nullptr;
    QTextDocument* document = note->view->document();
    QObject::connect(
        document, &QObject::destroyed, document, [&freedOn] { freedOn = QThread::currentThread(); },
        Qt::DirectConnection);
    note.reset();
    ASSERT_TRUE(waitUntil([&] { return freedOn.load() != nullptr; }, 10000));
    EXPECT_NE(freedOn.load(), QThread::currentThread());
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
