/*
 * Checks how a TextLabel lays out, cuts and measures its text, and which colour it shows. Expected
 * widths and heights are computed from the metrics of the same caption font that the labels are
 * given, so the numbers follow whatever font the machine has. The tables cover cutting on one
 * line, wrapping up to a line limit, the room for a leading symbol, and the size hints a layout
 * reads. The remaining tests change a label after it has been laid out, or place it under
 * different themes, and look at the lines or the colour again.
 */
#include "ui/kit/TextLabel.h"

#include "ui/kit/Fonts.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/SymbolRegistry.h"

#include "ui/theme/UiTestSupport.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace tavrine {
namespace {

// A single character, U+2026, not three dots, so it can be searched for, removed and split on as
// one separator.
const QChar ellipsis(0x2026);

// The labels and the expected sizes must share this font: metrics of another one would make the
// comparisons meaningless.
QFont labelFont() {
    return Fonts::caption();
}

// Rounded up, because a widget's width is a whole number of pixels and rounding down could leave
// the text a fraction short of its room.
int advance(const QString& text) {
    return int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(text)));
}

int symbolSide() {
    return int(SymbolRegistry::symbolSide(labelFont().pixelSize()));
}

// The tables' rows print as their names.
template <typename Row>
requires requires(const Row& row) {
    row.name;
}
// Serves the row types here that have a name member. The constraint leaves other types to
// GoogleTest's own printing.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// One line, cut where it does not fit.
struct ElideRow {
    const char* name;
    const char* text;
    Qt::TextElideMode mode;
    // Room for the text's first so many characters; 0 for the whole text.
    int room;
    // Whether the text is expected to lose characters. When false, the shown line must equal the
    // text exactly.
    bool cut;
};

class TextLabelElideTest : public ::testing::TestWithParam<ElideRow> {};

TEST_P(TextLabelElideTest, ShowsOneLineCutWithAnEllipsisWhereItDoesNotFit) {
    const ElideRow& row = GetParam();
    const QString text = QString::fromUtf8(row.text);
    TextLabel label({}, text, labelFont(), AppearanceColor::system(SystemColor::secondary));
    label.setElideMode(row.mode);
    // The room is a prefix of the text, so it is too narrow by design: 12 characters of "Indexed 1
    // item with 40 issues" give the width of "Indexed 1 it", and the ellipsis has to fit in there
    // too. Room 0 takes the label's own hint, at which nothing may be cut.
    label.resize(row.room > 0 ? advance(text.left(row.room)) : label.sizeHint().width(), 20);
    const QStringList lines = label.shownLines();
    ASSERT_EQ(lines.size(), 1);
    const QString& shown = lines.front();
    EXPECT_LE(QFontMetricsF(labelFont()).horizontalAdvance(shown), label.width());
    if (!row.cut) {
        EXPECT_EQ(shown, text);
        return;
    }
    ASSERT_TRUE(shown.contains(ellipsis)) << shown.toStdString();
    // remove() changes the string it is called on, so it works on a copy and the shown line stays
    // intact for the checks below.
    const QString kept = QString(shown).remove(ellipsis);
    if (row.mode == Qt::ElideRight) {
        EXPECT_TRUE(shown.endsWith(ellipsis));
        EXPECT_TRUE(text.startsWith(kept));
    } else {
        // A path keeps its first folder's start and its file name's end.
        EXPECT_FALSE(shown.startsWith(ellipsis));
        EXPECT_FALSE(shown.endsWith(ellipsis));
        // section(…, 0, 0) is the part before the ellipsis and section(…, 1) all that follows it.
        // For a line such as "Netw…ment.md" these are "Netw", which must begin the path, and
        // "ment.md", which must end it.
        EXPECT_TRUE(text.startsWith(shown.section(ellipsis, 0, 0)));
        EXPECT_TRUE(text.endsWith(shown.section(ellipsis, 1)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TextLabelElideTest,
    ::testing::Values(ElideRow{"fitsWhole", "Native field index", Qt::ElideRight, 0, false},
                      ElideRow{"cutAtTheEnd", "Indexed 1 item with 40 issues", Qt::ElideRight, 12, true},
                      ElideRow{"pathCutInTheMiddle",
                               "Networking/DNS/a-long-folder/restart-every-deployment.md", Qt::ElideMiddle,
                               24, true},
                      ElideRow{"pathThatFits", "Networking/flush.md", Qt::ElideMiddle, 0, false}),
    [](const auto& each) { return std::string(each.param.name); });

// Wrapped onto lines, up to a limit after which the last line is cut.
struct WrapRow {
    const char* name;
    const char* text;
    int maximumLines; // 0: no limit
    // The width, in copies of "word ".
    int words;
    int lines;
    // Whether the last line ends in an ellipsis because the limit left text over.
    bool lastCut;
};

class TextLabelWrapTest : public ::testing::TestWithParam<WrapRow> {};

TEST_P(TextLabelWrapTest, WrapsAtWordsAndCutsTheLastLineAllowed) {
    const WrapRow& row = GetParam();
    const QString text = QString::fromUtf8(row.text);
    TextLabel label({}, text, labelFont(), AppearanceColor::system(SystemColor::primary));
    label.setWrapping(true, row.maximumLines);
    // Two copies make room for "word word " but not for a third word, so six words need three
    // lines. Under a limit of two, the second line has to stand for the four words left and is
    // cut.
    const int width = advance(u"word "_qs.repeated(row.words));
    const QStringList lines = label.shownLines(width);
    ASSERT_EQ(lines.size(), row.lines) << lines.join(u'|').toStdString();
    for (const QString& line : lines)
        EXPECT_LE(QFontMetricsF(labelFont()).horizontalAdvance(line), width) << line.toStdString();
    EXPECT_EQ(lines.back().endsWith(ellipsis), row.lastCut) << lines.back().toStdString();
    if (!row.lastCut) {
        // Lines break at spaces, so joining them with one space has to give the whole text back,
        // with runs of white space reduced to one. This holds only if no word was lost or split.
        EXPECT_EQ(lines.join(u' '), text.simplified());
    }
    const qreal lineSpacing = QFontMetricsF(labelFont()).lineSpacing();
    // The height is rounded up once, after multiplying. Three lines of 14.3 make 42.9 and so 43
    // pixels, whereas rounding each line first would make 45.
    EXPECT_EQ(label.heightForWidth(width), int(std::ceil(row.lines * lineSpacing)));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TextLabelWrapTest,
    ::testing::Values(WrapRow{"noLimit", "word word word word word word", 0, 2, 3, false},
                      WrapRow{"limitReached", "word word word word word word", 2, 2, 2, true},
                      WrapRow{"limitNotReached", "word word word", 2, 2, 2, false},
                      WrapRow{"oneLineLimit", "word word word word", 1, 2, 1, true},
                      // A last line that holds the rest of the text is drawn as it is.
                      WrapRow{"restFitsTheLastLine", "word word word", 2, 3, 1, false}),
    [](const auto& each) { return std::string(each.param.name); });

TEST(TextLabelWrap, ALastLineThatFitsKeepsItsSpaces) {
    // Only text cut off is run together onto the last line.
    TextLabel label({}, u"two  spaces"_qs, labelFont(), AppearanceColor::system(SystemColor::primary));
    label.setWrapping(true, 1);
    EXPECT_EQ(label.shownLines(400), QStringList{u"two  spaces"_qs});
}

TEST(TextLabelWrap, NoWidthShowsNothingButKeepsALinesHeight) {
    TextLabel label({}, u"word word"_qs, labelFont(), AppearanceColor::system(SystemColor::primary));
    label.setWrapping(true);
    EXPECT_TRUE(label.shownLines(0).isEmpty());
    // Without a width there are no lines to count, yet the height stays at one line and does not
    // collapse to 0.
    EXPECT_EQ(label.heightForWidth(0), int(std::ceil(QFontMetricsF(labelFont()).lineSpacing())));
}

// The symbol stands before the text, which starts after it and a gap.
struct SymbolRow {
    const char* name;
    const char* symbol;
    const char* text;
    // Before the text: the symbol, and the gap after it when text follows.
    bool symbolSpace;
    // Separate from symbolSpace because a symbol without text takes its own room but no gap.
    bool gap;
};

class TextLabelSymbolTest : public ::testing::TestWithParam<SymbolRow> {};

TEST_P(TextLabelSymbolTest, TheTextStartsAfterTheSymbol) {
    const SymbolRow& row = GetParam();
    const QString text = QString::fromUtf8(row.text);
    TextLabel label(QString::fromUtf8(row.symbol), text, labelFont(),
                    AppearanceColor::system(SystemColor::secondary));
    const int side = row.symbolSpace ? symbolSide() : 0;
    const int indent = side + (row.gap ? SymbolLine::spacing : 0);
    const QSize hint = label.sizeHint();
    const QFontMetricsF metrics(labelFont());
    // The hint is the rounded-up need plus one spare pixel. For a symbol alone the text adds 0,
    // which leaves the symbol's side plus 1.
    EXPECT_EQ(hint.width(), int(std::ceil(indent + metrics.horizontalAdvance(text))) + 1);
    // The taller of symbol and text decides. The template argument is needed because one is an int
    // and the other a qreal.
    EXPECT_EQ(hint.height(), int(std::ceil(std::max<qreal>(side, metrics.height()))));
    // At its size hint, the text shows whole; a pixel less than the text needs cuts it.
    label.resize(hint);
    EXPECT_EQ(label.shownLines().front(), text);
    if (!text.isEmpty()) {
        // Two pixels below the hint, which holds one spare, and so one below the rounded-up need.
        // An empty text is skipped, as it has nothing to cut.
        label.resize(int(std::ceil(indent + metrics.horizontalAdvance(text))) - 1, hint.height());
        EXPECT_TRUE(label.shownLines().front().endsWith(ellipsis));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, TextLabelSymbolTest,
                         ::testing::Values(SymbolRow{"textAlone", "", "Native field index", false, false},
                                           SymbolRow{"symbolAndText", "bolt.fill", "Native field index", true,
                                                     true},
                                           SymbolRow{"symbolAlone", "photo", "", true, false}),
                         [](const auto& each) { return std::string(each.param.name); });

// What a layout is asked to give the label.
struct HintRow {
    const char* name;
    const char* text;
    bool wrap;
    // Functions instead of values, so that fonts are measured when the test body runs and not
    // while the table is being built.
    QSize (*expectedMinimum)(const QString& text);
    int (*expectedHintWidth)(const QString& text);
};

class TextLabelSizeTest : public ::testing::TestWithParam<HintRow> {};

TEST_P(TextLabelSizeTest, AsksForItsTextAndLeastRoom) {
    const HintRow& row = GetParam();
    const QString text = QString::fromUtf8(row.text);
    TextLabel label({}, text, labelFont(), AppearanceColor::system(SystemColor::primary));
    label.setWrapping(row.wrap);
    EXPECT_EQ(label.minimumSizeHint(), row.expectedMinimum(text));
    EXPECT_EQ(label.sizeHint().width(), row.expectedHintWidth(text));
    EXPECT_EQ(label.hasHeightForWidth(), row.wrap);
    // Wrapped text may take the height its lines need.
    EXPECT_EQ(label.sizePolicy().verticalPolicy(), row.wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
}

// A single unwrapped line is as high as its ascent and descent. Wrapped text counts the line
// spacing instead, which adds the font's leading.
int oneLine() {
    return int(std::ceil(QFontMetricsF(labelFont()).height()));
}
int oneLineSpacing() {
    return int(std::ceil(QFontMetricsF(labelFont()).lineSpacing()));
}

// The minimum for an unwrapped line is never more than its text needs: "ab" asks for its own width
// plus 1, being narrower than "W…W". Wrapped text can shrink to 40 pixels, and its preferred width
// is 420 for the paragraph but only the text's width plus 1 for two short words.
INSTANTIATE_TEST_SUITE_P(
    Rows, TextLabelSizeTest,
    ::testing::Values(
        // A cut line keeps a character on either side of its ellipsis.
        HintRow{"longLine", "Indexed 1 item with 40 issues", false,
                [](const QString&) { return QSize(advance(u"W\u2026W"_qs), oneLine()); },
                [](const QString& text) { return advance(text) + 1; }},
        HintRow{"shortLine", "ab", false,
                [](const QString& text) { return QSize(advance(text) + 1, oneLine()); },
                [](const QString& text) { return advance(text) + 1; }},
        HintRow{"emptyLine", "", false, [](const QString&) { return QSize(0, oneLine()); },
                [](const QString&) { return 1; }},
        // Wrapped text asks for a readable measure, and needs only a line.
        HintRow{"wrappedParagraph",
                "A local extension layer whose commands, automations and output are listed on this page, "
                "with their settings and their runs.",
                true, [](const QString&) { return QSize(40, oneLineSpacing()); },
                [](const QString&) { return 420; }},
        HintRow{"wrappedShort", "Next runs", true, [](const QString&) { return QSize(40, oneLineSpacing()); },
                [](const QString& text) { return advance(text) + 1; }}),
    [](const auto& each) { return std::string(each.param.name); });

TEST(TextLabel, TheTextIsItsAccessibleNameAndIsNeverMarkup) {
    const QString markup = u"<b>bold</b> &amp; <i>more</i>"_qs;
    TextLabel label({}, markup, labelFont(), AppearanceColor::system(SystemColor::primary));
    EXPECT_EQ(label.accessibleName(), markup);
    label.resize(label.sizeHint());
    EXPECT_EQ(label.shownLines(), QStringList{markup});
    // The width is that of the raw string, tags and entity included. Had the markup been
    // interpreted, the label would be narrower.
    EXPECT_EQ(label.sizeHint().width(), advance(markup) + 1);
    label.setText(u"Reviewed"_qs);
    EXPECT_EQ(label.accessibleName(), u"Reviewed"_qs);
}

// The lines are read between the changes, so a layout kept from an earlier read would show up as a
// stale result. The width is set once and stays the same, which leaves the elide mode, the font
// and the wrapping as the only causes of a difference.
TEST(TextLabel, ANewFontOrCutLaysTheTextOutAgain) {
    const QString text = u"Networking/DNS/a-long-folder/restart-every-deployment.md"_qs;
    TextLabel label({}, text, labelFont(), AppearanceColor::system(SystemColor::primary));
    label.resize(advance(text.left(30)), 20);
    const QString small = label.shownLines().front();
    EXPECT_TRUE(small.endsWith(ellipsis));
    label.setElideMode(Qt::ElideMiddle);
    EXPECT_TRUE(label.shownLines().front().endsWith(u".md"_qs));
    label.setFont(Fonts::system(20, FontWeight::bold));
    // In the same width the larger bold font leaves room for fewer characters.
    EXPECT_LT(label.shownLines().front().size(), small.size());
    label.setWrapping(true);
    EXPECT_GT(label.lineCount(), 1);
}

TEST(TextLabel, ALegibleColourIsSolidAndReadsOnEveryTheme) {
    const AppThemePreset presets[] = {AppThemePreset::nativeGlass, AppThemePreset::medievalScroll,
                                      AppThemePreset::pixelArt, AppThemePreset::blueprintLab,
                                      AppThemePreset::sakuraArchive};
    const SystemColor colors[] = {SystemColor::tertiary, SystemColor::orange, SystemColor::red};
    for (const AppThemePreset preset : presets) {
        for (const SystemColor color : colors) {
            QWidget frame;
            // The preset is attached to the frame before the label is created in it, so the label
            // finds its theme through its parent. The frame owns the label and deletes it at the
            // end of the round.
            ThemeScope::attach(&frame)->setPreset(preset);
            auto* label = new TextLabel({}, u"Saved"_qs, labelFont(), AppearanceColor::system(color), &frame);
            const ThemeContext theme = ThemeScope::context(label);
            // The desktop's named colours read on the theme's cards as they are; its tertiary grey only
            // when asked.
            const QColor plain = theme.system(color);
            // Without setLegible, tertiary must come through untouched, while orange and red must
            // already equal what legibleOn gives for them on the theme's text backing.
            EXPECT_EQ(label->shownColor(),
                      color == SystemColor::tertiary ? plain : legibleOn(plain, textBacking(theme)));
            // Faint grey cannot be darkened as it is: its solid equivalent can.
            label->setLegible(true);
            const QColor shown = label->shownColor();
            // The contrast below is computed from the colour as it stands, so it must be opaque
            // for the ratio to describe what is seen.
            EXPECT_EQ(shown.alphaF(), 1);
            EXPECT_GE(contrastRatio(shown, textBacking(theme)), bodyTextContrast - 0.01)
                << int(preset) << " " << int(color);
        }
    }
}

} // namespace
} // namespace tavrine
