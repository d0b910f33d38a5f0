/*
 * Checks the small presentation rules around filter pills: the width of the draft field for a
 * given text, and the wording of the suggestion menu. The functions are called directly with
 * values, so no widget is needed.
 */
#include "model/panel/FilterPillRules.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

struct WidthCase {
    QString draft;
    int width;
};

void PrintTo(const WidthCase& c, std::ostream* out) {
    *out << '\'' << c.draft.toStdString() << '\'';
}

class FilterDraftWidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(FilterDraftWidthTest, GrowsByCharacterBetweenItsBounds) {
    EXPECT_EQ(filterDraftFieldWidth(GetParam().draft), GetParam().width);
}

// The values fit 9 per character, held between 44 and 120. Four characters give 36 and are raised
// to 44, five give 45, thirteen give 117, and fourteen give 126 and are cut to 120. The last row
// counts the joined family emoji as one, so with "abcd" it makes five.
INSTANTIATE_TEST_SUITE_P(
    Drafts, FilterDraftWidthTest,
    ::testing::Values(WidthCase{u""_qs, 44}, WidthCase{u"a"_qs, 44}, WidthCase{u"abcd"_qs, 44},
                      WidthCase{u"abcde"_qs, 45}, WidthCase{u"abcdefghijklm"_qs, 117},
                      WidthCase{u"abcdefghijklmn"_qs, 120}, WidthCase{QString(100000, u'x'), 120},
                      // Characters as a reader counts them: five emoji or accented letters are five.
                      WidthCase{u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"_qs, 45},
                      WidthCase{u"e\u0301e\u0301e\u0301e\u0301e\u0301"_qs, 45},
                      WidthCase{u"\U0001F468\u200D\U0001F469\u200D\U0001F467abcd"_qs, 45}));

// Only a truly empty draft gets the hint; a single space already counts as typed text. Counts are
// written without digit grouping.
TEST(FilterSuggestionMenuTextTest, LinesLabelsAndCounts) {
    EXPECT_EQ(suggestionMenuEmptyText(u""_qs), u"Type a tag or folder"_qs);
    EXPECT_EQ(suggestionMenuEmptyText(u"ops"_qs), u"No matching tags"_qs);
    EXPECT_EQ(suggestionMenuEmptyText(u" "_qs), u"No matching tags"_qs);
    EXPECT_EQ(suggestionKindLabel(SearchFilterSuggestion::Kind::tag), u"tag"_qs);
    EXPECT_EQ(suggestionKindLabel(SearchFilterSuggestion::Kind::topic), u"folder"_qs);
    EXPECT_EQ(suggestionCountText(1234), u"1234"_qs);
    EXPECT_EQ(suggestionCountText(1234567), u"1234567"_qs);
}

} // namespace
