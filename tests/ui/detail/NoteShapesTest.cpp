// Shapes of note the note view once drew wrong or slowly, seen as a user sees them: through the view,
// what it shows and what copying a selection puts on the clipboard.

#include "DetailTestSupport.h"

#include "ui/detail/NoteMarkdownView.h"
#include "ui/detail/NoteRendering.h"
#include "ui/theme/ThemeScope.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextFragment>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace tavrine::testing {
namespace {

// The distance of two colours as they look (CIE76 in L*a*b*).
double lookDistance(const QColor& first, const QColor& second) {
    const auto lab = [](const QColor& color) {
        const auto linear = [](double c) {
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        const double r = linear(color.redF()), g = linear(color.greenF()), b = linear(color.blueF());
        const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
        const double x = f((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047);
        const double y = f(0.2126 * r + 0.7152 * g + 0.0722 * b);
        const double z = f((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883);
        return std::array<double, 3>{116 * y - 16, 500 * (x - y), 200 * (y - z)};
    };
    const auto a = lab(first), b = lab(second);
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// A note view on a themed host, 650 wide, once its note is shown.
struct ShownNote {
    explicit ShownNote(const QString& markdown, AppThemePreset preset = AppThemePreset::nativeGlass,
                       ColorScheme scheme = ColorScheme::light) {
        ThemeScope* scope = ThemeScope::attach(&host);
        scope->setInheritedColorScheme(scheme);
        scope->setPreset(preset);
        view = new NoteMarkdownView(markdown, {}, &host);
        host.resize(650, 400);
        view->setGeometry(0, 0, 650, view->heightForWidth(650));
        host.show();
        QCoreApplication::processEvents();
        waitUntil([&] { return !view->isRendering(); }, 60000);
    }

    // The first block showing `text`.
    QTextBlock block(const QString& text) const {
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            if (block.text().contains(text))
                return block;
        }
        return {};
    }

    // Copies the text from the start of the block showing `from` to the end of the one showing `to`,
    // as the user's Ctrl+C does, and gives back what the clipboard then holds as `format`.
    QString copied(const QString& from, const QString& to, const QString& format) {
        QTextCursor selection(view->document());
        selection.setPosition(block(from).position());
        const QTextBlock last = block(to);
        selection.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
        view->browser()->setTextCursor(selection);
        view->browser()->copy();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return data ? QString::fromUtf8(data->data(format)) : QString();
    }

    QWidget host;
    NoteMarkdownView* view;
};

// A numbered list of `count` items, "N. step N" from 1.
QString numberedSteps(int count) {
    QString markdown = u"Steps:\n\n"_qs;
    for (int i = 1; i <= count; ++i)
        markdown += QString::number(i) + u". step "_qs + QString::number(i) + u'\n';
    return markdown;
}

// Copying items 10 to 19 of a list gives them with their own numbers, in the Markdown and in the HTML.
TEST(NoteShapes, ACopyOfItemsTenToNineteenKeepsTheirNumbers) {
    ShownNote note(numberedSteps(25));
    QString markdown;
    for (int i = 10; i <= 19; ++i)
        markdown += QString::number(i) + u". step "_qs + QString::number(i) + u'\n';
    EXPECT_EQ(note.copied(u"step 10"_qs, u"step 19"_qs, u"text/markdown"_qs).trimmed(), markdown.trimmed());
    // Pasted elsewhere, the numbers are the note's own: written out, or a list that starts at 10.
    const QString html = note.copied(u"step 10"_qs, u"step 19"_qs, u"text/html"_qs);
    const bool numbersWritten = html.contains(u"10. step 10"_qs) && html.contains(u"19. step 19"_qs);
    const bool listFromTen = html.contains(u"<ol start=\"10\""_qs) && html.count(u"<ol"_qs) == 1;
    EXPECT_TRUE(numbersWritten || listFromTen) << html.toStdString();
}

// A paragraph over 32,000 characters is shown and copied as the one paragraph it is.
TEST(NoteShapes, AParagraphOver32kCharactersGainsNoLineBreaks) {
    QString paragraph;
    for (int i = 0; paragraph.size() < 42000; ++i)
        paragraph += u"word"_qs + QString::number(i % 97) + u' ';
    paragraph = paragraph.trimmed();
    ShownNote note(u"Before.\n\n"_qs + paragraph + u"\n\nAfter.\n"_qs);
    EXPECT_EQ(note.copied(u"Before"_qs, u"After"_qs, u"text/plain"_qs),
              u"Before.\n"_qs + paragraph + u"\nAfter."_qs);
    EXPECT_EQ(note.copied(u"Before"_qs, u"After"_qs, u"text/markdown"_qs).trimmed(),
              u"Before.\n\n"_qs + paragraph + u"\n\nAfter."_qs);
}

// A list shows the number it starts at; `_word_` is italic; a code block in a list item is no item
// of its own and the item after it is not on its background.
TEST(NoteShapes, ListStartsEmphasisAndCodeInItemsShowAsMarkdownMeans) {
    ShownNote note(u"7. seven\n8. eight\n\nBetween.\n\n95. far\n\nAn _under_ word.\n\n"
                   u"- Build:\n\n  ```sh\n  make\n  ```\n\n- Next item\n"_qs);
    const QString text = note.view->document()->toPlainText();
    EXPECT_TRUE(text.contains(u"7. seven"_qs)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"8. eight"_qs));
    EXPECT_TRUE(text.contains(u"95. far"_qs));
    const QTextBlock under = note.block(u"under"_qs);
    bool italic = false;
    bool underlined = false;
    for (QTextBlock::iterator it = under.begin(); !it.atEnd(); ++it) {
        if (it.fragment().text() == u"under"_qs) {
            italic = it.fragment().charFormat().fontItalic();
            underlined = it.fragment().charFormat().fontUnderline();
        }
    }
    EXPECT_TRUE(italic);
    EXPECT_FALSE(underlined);
    const QTextBlock code = note.block(u"make"_qs);
    EXPECT_EQ(code.text(), u"make"_qs);
    EXPECT_EQ(code.textList(), nullptr);
    const QTextBlock next = note.block(u"Next item"_qs);
    EXPECT_EQ(next.blockFormat().background().style(), Qt::NoBrush);
}

// A link is underlined, reads on the capsule, and is told apart from the text in every theme.
TEST(NoteShapes, LinksAreToldApartFromTheTextInEveryTheme) {
    for (AppThemePreset preset : allAppThemePresets) {
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            SCOPED_TRACE(rawValue(preset).toStdString() + (scheme == ColorScheme::dark ? " dark" : " light"));
            ShownNote note(u"Text [link](https://example.com)"_qs, preset, scheme);
            QTextCharFormat link;
            for (QTextBlock::iterator it = note.view->document()->begin().begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().isAnchor())
                    link = it.fragment().charFormat();
            }
            const QColor text = note.view->browser()->palette().color(QPalette::Text);
            const QColor color = link.foreground().color();
            EXPECT_TRUE(link.fontUnderline());
            // Plainly another colour than the text's (the capsule's contrast is checked elsewhere).
            EXPECT_GE(lookDistance(color, text), 35)
                << qPrintable(color.name()) << " against the text's " << qPrintable(text.name());
        }
    }
}

// One table of 20,000 rows: closed while it renders, it stops at once, so that the next note opened
// does not wait for it.
TEST(NoteShapes, ALongTableStopsRenderingWhenItsViewGoes) {
    QString markdown = u"| node | port | team | state |\n|---|---|---|---|\n"_qs;
    for (int i = 0; i < 20000; ++i)
        markdown += u"| node-"_qs + QString::number(i) + u" | 8001 | team "_qs + QString::number(i % 40) +
                    u" | ok |\n"_qs;
    auto host = std::make_unique<QWidget>();
    ThemeScope::attach(host.get())->setPreset(AppThemePreset::nativeGlass);
    QPointer<NoteMarkdownView> view = new NoteMarkdownView(markdown, {}, host.get());
    host->resize(650, 400);
    view->setGeometry(0, 0, 650, 220);
    host->show();
    ASSERT_TRUE(waitUntil([&] { return NoteRendering::counts().running == 1; }, 10000));
    host.reset();
    EXPECT_TRUE(waitUntil([&] { return NoteRendering::counts().running == 0; }, 5000));
}

} // namespace
} // namespace tavrine::testing
