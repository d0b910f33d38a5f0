#include "core/text/FoldedSearch.h"

#include "QtPrinters.h"
#include "RandomText.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

struct FoldCase {
    const char16_t* haystack;
    const char16_t* needle;
    qsizetype lower; // -1: not found
    qsizetype upper;
};

void PrintTo(const FoldCase& c, std::ostream* out) {
    *out << QString::fromUtf16(c.haystack).toStdString() << " / "
         << QString::fromUtf16(c.needle).toStdString();
}

class FoldSearchTest : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldSearchTest, FindsTheFirstOccurrenceIgnoringCaseAndDiacritics) {
    const FoldCase& c = GetParam();
    const auto found = text::foldSearch(QString::fromUtf16(c.haystack), QString::fromUtf16(c.needle));
    if (c.lower < 0) {
        EXPECT_FALSE(found.has_value());
        return;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, (text::TextRange{c.lower, c.upper}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FoldSearchTest,
    ::testing::Values(FoldCase{u"Deploy app", u"deploy", 0, 6}, FoldCase{u"x DEPLOY", u"Deploy", 2, 8},
                      FoldCase{u"Caf\u00e9 au lait", u"cafe", 0, 4},
                      // A decomposed accent belongs to its letter: the range takes it along.
                      FoldCase{u"Cafe\u0301!", u"cafe", 0, 5}, FoldCase{u"cafe", u"caf\u00e9", 0, 4},
                      FoldCase{u"Gro\u00dfe Stra\u00dfe", u"strasse", 6, 12},
                      FoldCase{u"x \U0001F600 deploy", u"deploy", 5, 11}, FoldCase{u"abc", u"", -1, -1},
                      FoldCase{u"abc", u"\u0301", -1, -1}, FoldCase{u"abc", u"abcd", -1, -1},
                      FoldCase{u"", u"a", -1, -1}, FoldCase{u"a\r\nb", u"\nb", 1, 4}));

TEST(ContainsCharactersTest, MatchesWholeCharactersOnly) {
    EXPECT_TRUE(text::containsCharacters(u"deploy app", u"loy a"));
    EXPECT_TRUE(text::containsCharacters(u"cafe\u0301", u"caf\u00e9"));
    // "cafe" stops inside the character "e" + accent.
    EXPECT_FALSE(text::containsCharacters(u"cafe\u0301", u"cafe"));
    EXPECT_FALSE(text::containsCharacters(u"caf\u00e9", u"cafe"));
    EXPECT_FALSE(text::containsCharacters(u"abc", u"abd"));
}

TEST(HasCharacterPrefixTest, PrefixMustEndOnACharacterBoundary) {
    EXPECT_TRUE(text::hasCharacterPrefix(u"deployment", u"deploy"));
    EXPECT_TRUE(text::hasCharacterPrefix(u"deploy", u"deploy"));
    EXPECT_FALSE(text::hasCharacterPrefix(u"ab\u0308c", u"ab"));
    EXPECT_FALSE(text::hasCharacterPrefix(u"de", u"deploy"));
}

} // namespace

namespace tavrine {
namespace {

// The streamed check must agree with folding the whole text and searching it.
TEST(FoldsToContainTest, AgreesWithSearchingTheFoldedText) {
    const QStringList pieces = {
        u"deploy"_qs, u" "_qs, u"ROLL"_qs, u"out"_qs, u"d\u00e9"_qs, u"\u00df"_qs, u"ss"_qs, u"\ufb03"_qs,
        u"e\u0301"_qs, u"\u65e5\u672c"_qs, u"\U0001D160"_qs, u"\u212a"_qs, u"\u0130"_qs, u"\xd800"_qs,
        u"-"_qs, u"\u00c5"_qs, u"app"_qs,
        // Long ASCII runs and units that only look like a needle's first unit once 0x20 is set.
        u"Jumps over the lazy dog, quickly "_qs, u"\r"_qs, u"D"_qs};
    const QStringList needles = {
        u"deploy rollout"_qs, u"ss"_qs, u"sss"_qs, u"ffi"_qs,  u"de"_qs,     u"e ro"_qs,
        u"\u65e5"_qs,         u"k"_qs,  u"i"_qs,   u"a-d"_qs,  u"sse"_qs,    u"out de"_qs,
        u"apps"_qs,           u"ff"_qs, u"s"_qs,   u"-dog"_qs, u"dog, q"_qs, QString(u'x').repeated(70)};
    std::mt19937 random(7);
    int found = 0;
    for (int round = 0; round < 4000; ++round) {
        const QString text = testing::randomText(pieces, random, 0, 12);
        const QString folded = text::foldForSearch(text);
        for (const QString& needle : needles) {
            const QString foldedNeedle = text::foldForSearch(needle);
            const bool expected = folded.contains(foldedNeedle);
            found += expected ? 1 : 0;
            ASSERT_EQ(text::foldsToContain(text, foldedNeedle), expected)
                << text.toStdString() << " / " << needle.toStdString();
        }
    }
    EXPECT_GT(found, 1000); // the pieces do make matches
}

} // namespace
} // namespace tavrine

// A search through a long note beyond ASCII folds it into a scratch of about 18 bytes a unit; the
// thread keeps that scratch for the next search only while it is small.
TEST(FoldSearchTest, KeepsNoScratchOfALongTextOnItsThread) {
    QString note;
    while (note.size() < 2'000'000)
        note += u"Caf\u00e9 notes on the r\u00e9sum\u00e9 of a long day. "_qs;
    const qsizetype middle = note.size() / 2;
    note.insert(middle, u" Ångström "_qs);
    const auto found = text::foldSearch(note, u"angstrom"_qs);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->lower, middle + 1);
    EXPECT_LE(text::foldSearchHeldBytes(), text::FoldedText::largestKept);

    // A short text keeps its scratch: the next search of a short field allocates nothing.
    ASSERT_TRUE(text::foldSearch(u"Caf\u00e9 au lait"_qs, u"cafe"_qs).has_value());
    EXPECT_GT(text::foldSearchHeldBytes(), 0u);
    EXPECT_LE(text::foldSearchHeldBytes(), text::FoldedText::largestKept);
}
