// The tokenized search field through its real line edits: the "@" draft, committed filters and
// their pills, the placeholder, and the suggestion menu.

#include "PanelTestSupport.h"

#include "ui/kit/SymbolButton.h"
#include "ui/panel/FilterPills.h"
#include "ui/panel/FilterSuggestionMenu.h"

#include <QLineEdit>
#include <QTest>

namespace tavrine::testing {
namespace {

// Types and clicks in a panel built from a few tagged commands, then checks the session's query
// against what the widgets show. A leading "@" moves typing from the main field into a draft, a
// space commits the draft to the query as a lower-case filter with a pill of its own, and what
// follows is plain text in the main field. The suggestion menu goes with the draft and can commit
// a filter by click. Widgets are looked up by object name, and the sample tags mix "Docker" with
// "docker" and put "disk" on two entries, which the expected names and counts rely on.
std::vector<TavrineItem> taggedItems() {
    return {
        commandItem(u"List containers"_qs, u"docker ps"_qs, {u"Docker"_qs, u"containers"_qs}),
        commandItem(u"Prune images"_qs, u"docker image prune"_qs, {u"docker"_qs, u"disk"_qs}),
        commandItem(u"Disk usage"_qs, u"df -h"_qs, {u"disk"_qs}),
    };
}

QLineEdit* mainField(const PanelHarness& harness) {
    return harness.find<QLineEdit>(u"mainSearchField"_qs);
}
QLineEdit* draftField(const PanelHarness& harness) {
    return harness.find<QLineEdit>(u"draftField"_qs);
}

TEST(SearchField, AnAtOpensTheDraftPillWithTheFocusInIt) {
    PanelHarness harness({taggedItems()});
    harness.type(u"@"_qs);
    EXPECT_TRUE(harness.find(u"filterDraftPill"_qs)->isVisible());
    // Keys typed from here on go to the draft, which is how a single typed string can cross from
    // one field to the other.
    EXPECT_EQ(QApplication::focusWidget(), draftField(harness));
    // The mark is used up by opening the draft: it reaches neither the main field nor the query.
    EXPECT_EQ(mainField(harness)->text(), QString());
    EXPECT_EQ(harness.model().search().query(), QString());
    EXPECT_TRUE(harness.find(u"suggestionMenu"_qs)->isVisible());
}

// Here the mark follows other text, so no draft opens and the query keeps "foo@" as typed.
TEST(SearchField, AnAtInsideTheTextIsPlainText) {
    PanelHarness harness({taggedItems()});
    harness.type(u"foo@"_qs);
    EXPECT_FALSE(harness.find(u"filterDraftPill"_qs)->isVisible());
    EXPECT_EQ(harness.model().search().query(), u"foo@"_qs);
}

TEST(SearchField, AWordAndMoreInTheDraftCommitTheFilter) {
    PanelHarness harness({taggedItems()});
    // Traced key by key: "@" opens the draft, "Docker" fills it, the space commits it as "docker",
    // and "x" lands in the main field, giving the query "@docker x".
    harness.type(u"@Docker x"_qs);
    EXPECT_EQ(harness.model().search().query(), u"@docker x"_qs);
    EXPECT_FALSE(harness.panel().fieldState().filterDraft.has_value());
    EXPECT_FALSE(harness.find(u"filterDraftPill"_qs)->isVisible());
    EXPECT_FALSE(harness.find(u"suggestionMenu"_qs)->isVisible());
    EXPECT_EQ(mainField(harness)->text(), u"x"_qs);
    EXPECT_EQ(QApplication::focusWidget(), mainField(harness));
    // The pill's object name carries the lower-case filter, not the spelling that was typed.
    auto* pill = harness.find<SearchFilterPill>(u"filterPill:docker"_qs);
    ASSERT_NE(pill, nullptr);
    EXPECT_TRUE(pill->isVisible());
    // Removes the "x". The query loses the separating space with it, and the emptied field shows
    // the placeholder used while filters are set.
    harness.press(Qt::Key_Backspace);
    EXPECT_EQ(harness.model().search().query(), u"@docker"_qs);
    EXPECT_EQ(mainField(harness)->placeholderText(), u"Search within filters"_qs);
}

TEST(SearchField, MarksTypedIntoTheDraftAreDropped) {
    PanelHarness harness({taggedItems()});
    // The first mark opens the draft, the next two are dropped inside it, and only "x" remains.
    harness.type(u"@@@x"_qs);
    EXPECT_EQ(harness.panel().fieldState().filterDraft, u"x"_qs);
    EXPECT_EQ(draftField(harness)->text(), u"x"_qs);
}

TEST(SearchField, EmptyingTheDraftClosesItAndKeepsTheQuery) {
    PanelHarness harness({taggedItems()});
    harness.type(u"@d"_qs);
    // Deletes the draft's only character, which closes the draft instead of leaving an empty one
    // open.
    harness.press(Qt::Key_Backspace);
    EXPECT_FALSE(harness.panel().fieldState().filterDraft.has_value());
    EXPECT_EQ(QApplication::focusWidget(), mainField(harness));
    EXPECT_EQ(harness.model().search().query(), QString());
    EXPECT_EQ(mainField(harness)->placeholderText(), u"Search, or filter with @tag command"_qs);
}

TEST(SearchField, RemovingAPillRemovesItsFilterAndFocusesTheField) {
    PanelHarness harness({taggedItems()});
    harness.type(u"@disk usage"_qs);
    ASSERT_EQ(harness.model().search().query(), u"@disk usage"_qs);
    auto* remove = harness.find<SymbolButton>(u"removeFilter:disk"_qs);
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    harness.settle();
    // The filter goes together with the space behind it, so the remaining text does not start with
    // a blank.
    EXPECT_EQ(harness.model().search().query(), u"usage"_qs);
    EXPECT_EQ(harness.find(u"filterPill:disk"_qs), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), mainField(harness));
}

TEST(SearchField, ADoubleSpaceBehindFiltersCollapsesAndATrailingOneStays) {
    PanelHarness harness({taggedItems()});
    harness.type(u"@disk a  b"_qs);
    // splitFilters takes the filters off the query, leaving the text that the main field must show
    // as well.
    EXPECT_EQ(SearchSession::splitFilters(harness.model().search().query()).text, u"a b"_qs);
    EXPECT_EQ(mainField(harness)->text(), u"a b"_qs);
    // A trailing space has to survive, or a user could never begin the next word.
    harness.type(u" "_qs);
    EXPECT_EQ(mainField(harness)->text(), u"a b "_qs);
}

TEST(SuggestionMenu, OffersTheLibrarysFiltersAndTakesOneByClick) {
    PanelHarness harness({taggedItems()});
    harness.type(u"@di"_qs);
    auto* menu = harness.find<FilterSuggestionMenu>(u"suggestionMenu"_qs);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->geometry().topLeft(), QPoint(66, 66));
    const std::vector<SuggestionRow*> rows = menu->rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->objectName(), u"suggestionRow:tag:disk"_qs);
    // "Prune images" and "Disk usage" both carry "disk". No other tag fits "di", hence the single
    // row.
    EXPECT_EQ(rows[0]->suggestion().count, 2);
    QTest::mouseClick(rows[0], Qt::LeftButton);
    harness.settle();
    // A click leaves the same query that typing the whole tag and a space would, without any text
    // behind it.
    EXPECT_EQ(harness.model().search().query(), u"@disk"_qs);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_NE(harness.find(u"filterPill:disk"_qs), nullptr);
}

TEST(SuggestionMenu, SaysWhatToTypeOrThatNothingMatches) {
    PanelHarness harness({{commandItem(u"Untagged"_qs, u"true"_qs)}});
    harness.type(u"@"_qs);
    auto* menu = harness.find<FilterSuggestionMenu>(u"suggestionMenu"_qs);
    // The entry's folder is a topic: the empty draft offers it.
    ASSERT_EQ(menu->rows().size(), 1u);
    EXPECT_EQ(menu->rows()[0]->objectName(), u"suggestionRow:topic:commands"_qs);
    // Continues in the draft that is still open, so the menu now looks for "zz".
    harness.type(u"zz"_qs);
    EXPECT_TRUE(menu->rows().empty());
    EXPECT_EQ(menu->emptyText(), u"No matching tags"_qs);

    // A panel without entries has no folder to offer either, so the empty draft gets the prompt
    // instead of the message about no match.
    PanelHarness empty;
    empty.type(u"@"_qs);
    EXPECT_EQ(empty.find<FilterSuggestionMenu>(u"suggestionMenu"_qs)->emptyText(),
              u"Type a tag or folder"_qs);
}

TEST(SuggestionMenu, CutsOffRowsBeyondItsHeight) {
    // Numbers are padded to two digits, "tag00" to "tag29", and every one of them fits the draft
    // "tag".
    std::vector<TavrineItem> items;
    for (int i = 0; i < 30; ++i)
        items.push_back(
            commandItem(u"Entry %1"_qs.arg(i), u"true"_qs, {u"tag%1"_qs.arg(i, 2, 10, QChar(u'0'))}));
    PanelHarness harness({items});
    harness.type(u"@tag"_qs);
    auto* menu = harness.find<FilterSuggestionMenu>(u"suggestionMenu"_qs);
    // Only an upper bound is checked, as the number of rows that fit depends on their height.
    EXPECT_LT(menu->rows().size(), 30u);
    // With more rows than fit, the menu takes its full content height plus the padding above and
    // below.
    EXPECT_EQ(menu->height(), FilterSuggestionMenu::maxContentHeight + 2 * FilterSuggestionMenu::padding);
}

} // namespace
} // namespace tavrine::testing
