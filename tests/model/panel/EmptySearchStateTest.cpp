/*
 * Pins what the search panel says when it lists nothing. One table runs emptySearchContent on an
 * input and compares the icon, title and message, or their absence, with the expected texts. A
 * separate test asks emptySearchState for the bare state, so that an error in the order of the
 * checks can be told from an error in the wording.
 */
#include "model/panel/EmptySearchState.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

// An empty optional means that nothing is shown at all, which differs from texts that are blank.
struct EmptyCase {
    EmptySearchInput input;
    std::optional<EmptySearchTexts> shown;
};

void PrintTo(const EmptyCase& c, std::ostream* out) {
    *out << "searching " << c.input.isSearching << ", items " << c.input.itemCount << ", library "
         << c.input.hasLibrary << ", issues " << c.input.issueCount;
}

class EmptySearchContentTest : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(EmptySearchContentTest, ExplainsWhyNothingIsListed) {
    const EmptyCase& c = GetParam();
    EXPECT_EQ(emptySearchContent(c.input), c.shown);
}

const EmptySearchTexts noLibrary{u"folder.badge.questionmark"_qs, u"No import directory"_qs,
                                 u"Open Settings to choose a folder of tavrine Markdown files."_qs};
const EmptySearchTexts noResults{u"magnifyingglass"_qs, u"No results"_qs,
                                 u"Try a command name, bug ID, @tag, or folder topic."_qs};
// Icon and title are the same for every issue count, so a row supplies only the message that
// carries the number.
EmptySearchTexts issues(const char16_t* message) {
    return {u"exclamationmark.triangle"_qs, u"No matching indexed items"_qs, QString::fromUtf16(message)};
}

INSTANTIATE_TEST_SUITE_P(States, EmptySearchContentTest,
                         ::testing::Values(
                             // Nothing while a search is pending, whatever the state.
                             EmptyCase{{true, 0, false, 0}, std::nullopt},
                             EmptyCase{{true, 240, true, 3}, std::nullopt},
                             EmptyCase{{false, 0, false, 0}, noLibrary},
                             // No library comes first, issues or not.
                             EmptyCase{{false, 0, false, 2}, noLibrary},
                             // Entries left in the store without a folder: not the no-library state.
                             EmptyCase{{false, 240, false, 0}, noResults},
                             EmptyCase{{false, 240, false, 2}, issues(u"2 files need attention.")},
                             EmptyCase{{false, 0, true, 0}, noResults},
                             EmptyCase{{false, 0, true, 1}, issues(u"1 file need attention.")},
                             EmptyCase{{false, 12, true, 3}, issues(u"3 files need attention.")},
                             EmptyCase{{false, 12, true, 1234}, issues(u"1234 files need attention.")}));

// Each input would satisfy more than one state if the order were different. Five issues without
// items or a folder still give noLibrary; a single item is enough to pass that check, and the
// issues then win. Only with no issues left does noResults remain.
TEST(EmptySearchStateTest, DecisionOrder) {
    EXPECT_EQ(emptySearchState({false, 0, false, 5}), EmptySearchState::noLibrary);
    EXPECT_EQ(emptySearchState({false, 1, false, 5}), EmptySearchState::importIssues);
    EXPECT_EQ(emptySearchState({false, 0, true, 5}), EmptySearchState::importIssues);
    EXPECT_EQ(emptySearchState({false, 1, true, 0}), EmptySearchState::noResults);
}

} // namespace
