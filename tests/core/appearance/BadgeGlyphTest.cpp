/*
 * Checks how a badge's icon text is sorted into a named symbol or literal text, and that the
 * symbol name list can be relied on for that choice. The parameterised test feeds one icon per
 * case and compares both the kind and the text left to draw. The second suite tests the list on
 * its own for order, duplicates and exact lookup.
 */
#include "core/appearance/BadgeGlyph.h"

#include "core/appearance/SymbolNames.h"
#include "core/text/Text.h"

#include "QtPrinters.h"
#include "support/TableRows.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

// The value is what should be drawn: the icon after trimming and after removing a "text:" prefix,
// or "?" when nothing is left.
struct GlyphCase {
    const char16_t* icon;
    bool symbol;
    const char16_t* value;
};

// Prints the input and the expected kind; the expected value appears in the failure message of its
// own comparison.
void PrintTo(const GlyphCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "icon", c.icon, "symbol", c.symbol);
}

class BadgeGlyphTest : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(BadgeGlyphTest, IconsAreSymbolsOnlyWhenTheyNameOne) {
    const GlyphCase& c = GetParam();
    const BadgeGlyph::Kind kind = BadgeGlyph::kind(QString::fromUtf16(c.icon));
    EXPECT_EQ(kind.isSymbol(), c.symbol);
    EXPECT_EQ(kind.value, QString::fromUtf16(c.value));
}

// The prefix forces text even for a known name: " text:tag " gives the text "tag", while plain
// "tag" is a symbol. Trimming happens before the prefix is removed, so "text: a b" keeps the space
// after the colon. A dot doesn't make a name, and "Tag" fails on case alone.
INSTANTIATE_TEST_SUITE_P(
    Icons, BadgeGlyphTest,
    ::testing::Values(GlyphCase{u"", false, u"?"}, GlyphCase{u" \n\t", false, u"?"},
                      GlyphCase{u"text:", false, u"?"}, GlyphCase{u" text:tag ", false, u"tag"},
                      GlyphCase{u"text: a b", false, u" a b"}, GlyphCase{u"{}", false, u"{}"},
                      GlyphCase{u"\u00B6", false, u"\u00B6"}, GlyphCase{u"#", false, u"#"},
                      // One character of two code points, then one of a family joined by ZWJ.
                      GlyphCase{u"e\u0301x", false, u"e\u0301x"},
                      GlyphCase{u"\U0001F468\u200D\U0001F469\u200D\U0001F467!", false,
                                u"\U0001F468\u200D\U0001F469\u200D\U0001F467!"},
                      GlyphCase{u"tag", true, u"tag"}, GlyphCase{u" doc.text\n", true, u"doc.text"},
                      GlyphCase{u"a.b", false, u"a.b"},
                      GlyphCase{u"no.such.symbol", false, u"no.such.symbol"},
                      GlyphCase{u"Tag", false, u"Tag"}, GlyphCase{u"abc", false, u"abc"}));

TEST(SymbolNamesTest, NamesAreSortedUniqueAndFoundExactly) {
    const QStringList& names = SymbolNames::all();
    // Strictly less for every pair of neighbours rules out duplicates as well as disorder. The
    // order is by code point, which can differ from QString's own comparison by UTF-16 units.
    for (qsizetype i = 1; i < names.size(); ++i)
        EXPECT_LT(text::compareCodePoints(names[i - 1], names[i]), 0) << names[i].toStdString();
    for (const QString& name : names)
        EXPECT_TRUE(SymbolNames::contains(name));
    for (const char16_t* name :
         {u"seal", u"photo.badge.plus", u"checkmark.circle.fill", u"diamond", u"escape"})
        EXPECT_TRUE(SymbolNames::contains(QString::fromUtf16(name)))
            << QString::fromUtf16(name).toStdString();
    // "sea" is the start of the known name "seal", so a prefix match must not count; neither must
    // a trailing space or another case.
    for (const char16_t* name : {u"", u"sea", u"seal ", u"Seal", u"zzz"})
        EXPECT_FALSE(SymbolNames::contains(QString::fromUtf16(name)));
}

} // namespace
