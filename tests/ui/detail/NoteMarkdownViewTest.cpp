// A note's Markdown: rendered as text only, loading nothing, opening only web and mail links; and
// the code block's size and colours.

#include "DetailTestSupport.h"

#include "core/appearance/CodeBlockColors.h"
#include "model/detail/MarkdownParts.h"
#include "ui/detail/CodeBlock.h"
#include "ui/detail/NoteMarkdownView.h"
#include "ui/detail/NoteRendering.h"
#include "ui/text/SelectableText.h"
#include "ui/theme/Contrast.h"
#include "ui/theme/ThemeScope.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextFragment>
#include <QTextList>
#include <QTextTable>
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

// Everything a document shows, as a text to compare: each block's format, list and table cell, each
// fragment's text and format. Tables are named by the order they come in; a list's item by its list's
// format and the number it shows, whichever list holds it: a long list is made of short ones. Qt's importer
// leaves a task item's mark on the blocks after it until the next item; outside a list nothing draws it, and
// a part does not take it over: it is left out there.
QString structureOf(const QTextDocument& document) {
    QHash<int, int> objects;
    auto object = [&](int index) {
        return objects.contains(index) ? objects[index] : objects[index] = int(objects.size());
    };
    auto formatText = [&](const QTextFormat& format) {
        QString text;
        QDebug out(&text);
        out.nospace();
        for (const auto& [property, value] : format.properties().asKeyValueRange()) {
            if (property == QTextFormat::ObjectIndex)
                out << property << "=#" << object(value.toInt()) << ' ';
            else
                out << property << '=' << value << ' ';
        }
        return text;
    };
    QString structure;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        QTextList* list = block.textList();
        if (!list)
            format.clearProperty(QTextFormat::BlockMarker);
        else
            format.clearProperty(QTextFormat::ObjectIndex);
        structure += u"block "_qs + formatText(format) + u"| "_qs + formatText(block.charFormat());
        if (list) {
            QTextListFormat shown = list->format();
            shown.clearProperty(QTextFormat::ListNumberPrefix);
            shown.clearProperty(QTextFormat::ListNumberSuffix);
            structure += u" list "_qs + formatText(shown);
            if (shown.style() == QTextListFormat::ListDecimal)
                structure += u" shows "_qs + list->itemText(block);
        }
        if (QTextTable* table = QTextCursor(block).currentTable()) {
            const QTextTableCell cell = table->cellAt(block.position());
            structure += u" table #"_qs + QString::number(object(table->objectIndex())) + u' ' +
                         formatText(table->format()) + u" cell "_qs + QString::number(cell.row()) + u',' +
                         QString::number(cell.column()) + u' ' + QString::number(cell.rowSpan()) + u'x' +
                         QString::number(cell.columnSpan());
        }
        structure += u'\n';
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            structure +=
                u"  ["_qs + it.fragment().text() + u"] "_qs + formatText(it.fragment().charFormat()) + u'\n';
    }
    return structure;
}

// The dialect notes are imported in.
const auto noteFeatures =
    QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML);

// The document as drawn 600 points wide.
QImage drawn(QTextDocument& document) {
    document.setTextWidth(600);
    QImage image(600, int(std::ceil(document.size().height())), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    document.drawContents(&painter);
    return image;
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

// Every construct a note may hold, with blank lines between, so that it is cut wherever it can be.
TEST(NoteMarkdown, ALongNoteParsedInPartsRendersAsWhole) {
    const QString markdown =
        u"# Title\n\nText with **bold**, `code` and a [link](https://example.com).\n\n"
        u"- one\n- two\n\n  still two\n\n1. first\n2. second\n\nAfter the list.\n\n"
        u"```sh\nls -la\n\nwords in code\n```\n\nBetween.\n\n> quoted\n\nPlain.\n\n"
        u"| a | b |\n|---|---|\n| 1 | 2 |\n\nAfter the table.\n\n## Second\n\n"
        u"![picture](shot.png) alone.\n\n    indented code\n\nSetext\n======\n\nLast ~~words~~.\n"_qs;
    const NoteStyle style = plainStyle();
    NoteDocument whole;
    renderNoteMarkdown(whole, markdown, style, markdown.size() + 1);
    NoteDocument parts;
    renderNoteMarkdown(parts, markdown, style, 1);
    EXPECT_EQ(parts.blockCount(), whole.blockCount());
    EXPECT_EQ(structureOf(parts), structureOf(whole));
    // And drawn alike, its bullet list cut in two included.
    EXPECT_EQ(drawn(parts), drawn(whole));
}

// Lines of a pasted log, numbered from `from`.
QString logLines(int from, int count) {
    QString text;
    for (int i = from; i < from + count; ++i)
        text += u"2026-12-15 07:00:"_qs + QString::number(i % 60).rightJustified(2, u'0') + u" worker "_qs +
                QString::number(i % 16) + u" finished job "_qs + QString::number(i) + u" ok\n"_qs;
    return text;
}

// Notes of each shape, small, whose parts Qt's importer must read as it reads them within the whole.
TEST(NoteMarkdown, ImportedInPartsANoteIsTheDocumentOfOneImport) {
    const struct {
        const char* name;
        QString markdown;
    } notes[] = {
        {"a pasted log",
         u"Night run:\n\n"_qs + logLines(0, 30) + u"\nAfter the log.\n\n"_qs + logLines(30, 12)},
        {"a long paragraph with spans and breaks",
         u"Text with *emphasis\nover lines* and [a link\nover lines](https://example.com)\n"
         u"then ~~struck\nthrough~~ words and snake_case names\na [link](https://example.com/a) closed\n"
         u"and an ![image](shot.png) too\nwww.example.com at the end\na hard break  \nand another\\\n"
         u"and plain lines\nwith a `span` per line\nand `another` here\nand `code\nover lines` to\nthe end."_qs},
        {"link reference definitions",
         u"# Links\n\nSee [the manual][man] and [Docs][] and [docs], or ![a shot][shot].\n\n"
         u"Another paragraph naming [MAN], [unknown] and [the\nmanual][ man ].\n\n"
         u"[man]: https://example.com/manual \"The manual\"\n[docs]: <https://example.com/the docs>\n"
         u"[shot]: shot.png 'A shot'\n[man]: https://example.com/second\n\n"
         u"A last [man] and [Docs  ][] here, and \\[man\\] escaped.\n\n- a list naming [docs]\n\n"
         u"| table | [man] |\n|---|---|\n| [shot] | x |\n"_qs},
        {"definitions first",
         u"[a]: https://a.example\n[b]: https://b.example (B)\n\nUses [a] and [b].\n\nMore [a][b] and [b][a].\n"_qs},
        {"a long bullet list",
         u"To do:\n\n- [ ] buy *milk*\n- [x] call [the bank](https://example.com)\n- a `code` item\n\n"
         u"- after a blank line\n- more\n  with a second line\n- last\n\n1. one\n2. two\n"_qs},
        {"text that only looks like definitions",
         u"[a]: /a b\nText [a].\n\n[12:00:01]: job 5 ok\n[12:00:02]: job 6 ok\n\nEnd.\n"_qs},
        {"ordinary Markdown",
         u"# Title\n\nText with **bold**, `code` and a [link](https://example.com).\n\n"
         u"- one\n- two\n\n  still two\n\n1. first\n2. second\n\nAfter the list.\n\n"
         u"```sh\nls -la\n\nwords in code\n```\n\nBetween.\n\n> quoted\n\nPlain.\n\n"
         u"| a | b |\n|---|---|\n| 1 | 2 |\n\nAfter the table.\n\n## Second\n\n"
         u"![picture](shot.png) alone.\n\n    indented code\n\nSetext\n======\n\nLast ~~words~~.\n\n"
         u"- [ ] a task\n- [x] done\n\n***\n\nA <b>tag</b> and an autolink <https://example.com>.\n"_qs},
    };
    const auto features =
        QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML);
    for (const auto& note : notes) {
        QTextDocument whole;
        whole.setMarkdown(note.markdown, features);
        for (const qsizetype partLength : {1, 40, 200}) {
            SCOPED_TRACE(std::string(note.name) + ", parts of " + std::to_string(partLength));
            QTextDocument parts;
            ASSERT_TRUE(importNoteMarkdown(parts, note.markdown, partLength));
            EXPECT_EQ(structureOf(parts), structureOf(whole));
        }
        EXPECT_GT(markdownParts(note.markdown, 1).size(), 1) << note.name;
    }
}

// Items "1. step 1" on, one a line, with `delimiter`.
QString numberedItems(int from, int count, QChar delimiter = u'.') {
    QString text;
    for (int i = from; i < from + count; ++i)
        text += QString::number(i) + delimiter + u" step "_qs + QString::number(i) + u'\n';
    return text;
}

// A long numbered list is cut between its items and made of short lists; each item shows the number and
// the indent it shows when the list is imported whole, past 9, 99 and 999, whichever part it is in.
TEST(NoteMarkdown, ANumberedListInPartsShowsWhatOneImportShows) {
    const QString markdown =
        u"Steps:\n\n"_qs + numberedItems(1, 1010) + u"\nBetween.\n\n"_qs + numberedItems(1, 12, u')') +
        u"\nThen a loose one:\n\n1. a\n\n2. b\n3. *c*\n\n"_qs + u"- a bullet\n\n7. from seven\n8. on\n"_qs;
    QTextDocument whole;
    whole.setMarkdown(markdown, noteFeatures);
    for (const qsizetype partLength : {1, 300, 5000}) {
        SCOPED_TRACE("parts of " + std::to_string(partLength));
        ASSERT_GT(markdownParts(markdown, partLength).size(), 2);
        QTextDocument parts;
        ASSERT_TRUE(importNoteMarkdown(parts, markdown, partLength));
        EXPECT_EQ(structureOf(parts), structureOf(whole));
    }
    // Drawn alike: the numbers in the margin, the text indented.
    const QString shorter = numberedItems(1, 120) + u"\nText.\n\n"_qs + numberedItems(1, 11, u')');
    QTextDocument shorterWhole;
    shorterWhole.setMarkdown(shorter, noteFeatures);
    QTextDocument shorterParts;
    ASSERT_TRUE(importNoteMarkdown(shorterParts, shorter, 1));
    EXPECT_EQ(drawn(shorterParts), drawn(shorterWhole));
}

// A block as long as a pasted log would hold the interface while Qt lays it out whole: it is shown in
// pieces, which read as one. A paragraph of prose, however long, is not.
TEST(NoteMarkdown, AVeryLongBlockIsShownInPiecesThatReadAsOne) {
    const QString prose = QString(u"word "_qs).repeated(NoteMarkdownView::longestWholeBlock / 5).trimmed();
    const QString code = QString(u'x').repeated(NoteMarkdownView::longestWholeBlock + 1);
    const QString markdown = u"Before.\n\n"_qs + prose + u"\n\n"_qs + logLines(0, 2000) + u"\n```\n"_qs +
                             code + u"\n```\n\nAfter.\n"_qs;
    const NoteStyle style = plainStyle();
    NoteDocument shown;
    ASSERT_TRUE(renderNoteMarkdown(shown, markdown, style));
    QTextDocument imported;
    ASSERT_TRUE(importNoteMarkdown(imported, markdown));
    const QTextBlock log = imported.begin().next().next();

    QTextBlock block = shown.begin();
    EXPECT_EQ(block.text(), u"Before."_qs);
    block = block.next();
    EXPECT_EQ(block.text(), prose);
    QStringList logPieces;
    for (block = block.next(); !block.blockFormat().hasProperty(QTextFormat::BlockCodeFence);
         block = block.next()) {
        SCOPED_TRACE(logPieces.size());
        EXPECT_LE(block.length() - 1, NoteMarkdownView::longBlockPiece);
        // The first keeps the space above the paragraph, the last the space below, none between.
        EXPECT_EQ(block.blockFormat().topMargin(), logPieces.isEmpty() ? log.blockFormat().topMargin() : 0);
        const bool last = block.next().blockFormat().hasProperty(QTextFormat::BlockCodeFence);
        EXPECT_EQ(block.blockFormat().bottomMargin(), last ? log.blockFormat().bottomMargin() : 0);
        logPieces.append(block.text());
    }
    EXPECT_GT(logPieces.size(), 10);
    // Cut at spaces, and at nothing else.
    EXPECT_EQ(logPieces.join(u' '), log.text());
    // A line of code with no space in it is cut anywhere, in its code block.
    QString codePieces;
    for (; block.blockFormat().hasProperty(QTextFormat::BlockCodeFence); block = block.next()) {
        EXPECT_LE(block.length() - 1, NoteMarkdownView::longBlockPiece);
        codePieces += block.text();
    }
    EXPECT_EQ(codePieces, code);
    EXPECT_EQ(block.text(), u"After."_qs);
    EXPECT_FALSE(block.next().isValid());
}

// A render that is asked to stop does so before its next part, and leaves the parts before.
TEST(NoteMarkdown, AnImportAskedToStopStopsBeforeItsNextPart) {
    const QString markdown = u"Night run:\n\n"_qs + logLines(0, 40);
    constexpr qsizetype partLength = 200;
    const QList<MarkdownPart> parts = markdownParts(markdown, partLength);
    ASSERT_GE(parts.size(), 5);
    int asked = 0;
    QTextDocument all;
    EXPECT_TRUE(importNoteMarkdown(all, markdown, partLength, [&] { return ++asked > 100; }));
    EXPECT_EQ(asked, parts.size() - 1);

    asked = 0;
    QTextDocument stopped;
    EXPECT_FALSE(importNoteMarkdown(stopped, markdown, partLength, [&] { return ++asked == 3; }));
    EXPECT_EQ(asked, 3);
    QString firstThree;
    for (qsizetype i = 0; i < 3; ++i)
        firstThree += parts[i].text;
    QTextDocument expected;
    ASSERT_TRUE(importNoteMarkdown(expected, firstThree, partLength));
    EXPECT_EQ(stopped.toPlainText(), expected.toPlainText());
}

// Stopped part-way, a long numbered list shows the items it has as the whole list shows them.
TEST(NoteMarkdown, ALongNumberedListStoppedPartWayShowsItsFirstItems) {
    const QString markdown = u"Steps:\n\n"_qs + numberedItems(1, 3000);
    constexpr qsizetype partLength = 2000;
    const QList<MarkdownPart> parts = markdownParts(markdown, partLength);
    ASSERT_GE(parts.size(), 5);
    int asked = 0;
    QTextDocument stopped;
    EXPECT_FALSE(importNoteMarkdown(stopped, markdown, partLength, [&] { return ++asked == 3; }));
    QString firstThree;
    for (qsizetype i = 0; i < 3; ++i)
        firstThree += parts[i].text;
    QTextDocument expected;
    expected.setMarkdown(firstThree, noteFeatures);
    EXPECT_EQ(structureOf(stopped), structureOf(expected));
    EXPECT_GT(stopped.blockCount(), 100);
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
