// The panel's widget tree, typing into its field and the rows that answer.

#include "PanelTestSupport.h"

#include "ui/badges/KeyHint.h"
#include "ui/panel/PanelCard.h"
#include "ui/panel/ResultsList.h"
#include "ui/panel/SearchResultRow.h"
#include "ui/text/HighlightedText.h"

#include <QLineEdit>

namespace tavrine::testing {
namespace {

// The tests count on these words: "docker" occurs in the first and last entries, "disk" only in
// the second. Changing a text can change the row counts they expect.
std::vector<TavrineItem> sampleItems() {
    return {
        commandItem(u"List running containers"_qs, u"docker ps --format json"_qs,
                    {u"docker"_qs, u"containers"_qs}),
        commandItem(u"Show disk usage"_qs, u"df -h /"_qs, {u"disk"_qs}),
        bugItem(u"Login fails after update"_qs, u"BUG-4711"_qs, u"Clear the token cache."_qs),
        noteItem(u"Docker networking"_qs, u"Bridge networks are the default."_qs),
    };
}

TEST(PanelTree, HoldsTheNamedPartsInsetInItsWindow) {
    // The inner braces set only the items of PanelOptions; theme, font and visibility keep their
    // defaults.
    PanelHarness harness({sampleItems()});
    for (const QString& name : {u"searchPanelRoot"_qs, u"panelCard"_qs, u"searchHeader"_qs, u"searchGlyph"_qs,
                                u"mainSearchField"_qs, u"settingsButton"_qs, u"createButton"_qs,
                                u"resultsList"_qs, u"footer"_qs, u"footerStatus"_qs, u"keyHint:Copy"_qs,
                                u"keyHint:Details"_qs, u"keyHint:Close"_qs, u"emptyState"_qs}) {
        // findChild() searches descendants only, so the root is compared by its own object name.
        if (name == u"searchPanelRoot"_qs)
            EXPECT_EQ(harness.panel().objectName(), name);
        else
            EXPECT_NE(harness.find(name), nullptr) << name.toStdString();
    }
    // The harness makes the panel 760 by 520; an inset of 8 on each side leaves 744 by 504.
    EXPECT_EQ(harness.find(u"panelCard"_qs)->geometry(), QRect(8, 8, 744, 504));
    EXPECT_EQ(harness.find(u"searchHeader"_qs)->height(), 64);
    EXPECT_EQ(harness.find(u"footer"_qs)->height(), 34);
    // No library folder yet: no Rescan button; no import issues: no warning pill.
    EXPECT_FALSE(harness.find(u"rescanButton"_qs)->isVisible());
    // A hidden part stays in the tree, so it is found and then asked for its visibility.
    EXPECT_FALSE(harness.find(u"issuesPill"_qs)->isVisible());
    EXPECT_EQ(harness.find(u"settingsButton"_qs)->toolTip(), u"Settings"_qs);
    EXPECT_EQ(harness.find(u"createButton"_qs)->toolTip(), u"Create entry"_qs);
}

TEST(PanelTree, ShowsEveryEntryForTheEmptyQueryWithTheFocusInTheField) {
    PanelHarness harness({sampleItems()});
    auto* list = harness.find<ResultsList>(u"resultsList"_qs);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->rowCount(), 4);
    // Holds because the harness activates the window once the panel is shown.
    EXPECT_EQ(QApplication::focusWidget(), harness.find(u"mainSearchField"_qs));
    EXPECT_TRUE(list->row(0)->isSelected());
    EXPECT_FALSE(list->row(1)->isSelected());
}

TEST(PanelTree, TypingSearchesAndShowsTheMatchingRowsHighlighted) {
    PanelHarness harness({sampleItems()});
    harness.type(u"docker"_qs);
    EXPECT_EQ(harness.model().search().query(), u"docker"_qs);
    auto* field = harness.find<QLineEdit>(u"mainSearchField"_qs);
    EXPECT_EQ(field->text(), u"docker"_qs);
    auto* list = harness.find<ResultsList>(u"resultsList"_qs);
    // Stops the test here if rows are missing, since row 0 is read further down. The order of the
    // two matches is left open.
    ASSERT_GE(list->rowCount(), 2);
    QStringList names;
    for (int i = 0; i < list->rowCount(); ++i)
        names.append(list->row(i)->result().item.name);
    EXPECT_TRUE(names.contains(u"Docker networking"_qs));
    EXPECT_TRUE(names.contains(u"List running containers"_qs));
    // The row's object name follows its result.
    const SearchResultRow* row = list->row(0);
    // Compares pointers: the widget found under the name must be this very row.
    EXPECT_EQ(harness.find(u"resultRow:"_qs + row->result().id), row);
    // The note's name holds the match: its title marks "Docker".
    for (int i = 0; i < list->rowCount(); ++i) {
        if (list->row(i)->result().item.name == u"Docker networking"_qs) {
            // Ranges run from start to end, end excluded, so {0, 6} covers the six letters of
            // "Docker" although the query was typed in lower case.
            ASSERT_EQ(list->row(i)->title()->ranges().size(), 1u);
            EXPECT_EQ(list->row(i)->title()->ranges()[0], (text::TextRange{0, 6}));
        }
    }
}

TEST(PanelTree, ANewAnswerReusesTheRowsItAlreadyHas) {
    PanelHarness harness({sampleItems()});
    auto* list = harness.find<ResultsList>(u"resultsList"_qs);
    // Keeps the address of the first row widget, to tell a refilled row from a new one.
    const SearchResultRow* first = list->row(0);
    harness.type(u"disk"_qs);
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->row(0), first);
    EXPECT_EQ(list->row(0)->result().item.name, u"Show disk usage"_qs);
    // rowCount() follows the results, here one, while all four row widgets remain children of the
    // content for later answers.
    EXPECT_EQ(list->content()->findChildren<SearchResultRow*>().size(), 4);
}

TEST(PanelTree, RowsOutOfSightWaitWhileANewerAnswerIsOnItsWay) {
    ResultsList list;
    list.resize(600, 90); // room for a row or two
    list.show();
    std::vector<SearchResult> results;
    for (int i = 0; i < 12; ++i) {
        // Numbered names give each entry its own id, from "id-entry-0" to "id-entry-11", which the
        // checks below compare.
        const TavrineItem item = commandItem(u"Entry %1"_qs.arg(i), u"echo %1"_qs.arg(i));
        results.push_back(SearchResult{item.id, item, 1, {}, {}});
    }
    // Looks the widgets up afresh on each call and relies on their child order matching the order
    // of the results.
    const auto rows = [&] { return list.content()->findChildren<SearchResultRow*>(); };
    // There is no model here to wait for, so a fixed number of event loop turns lets the list do
    // its deferred filling.
    const auto settle = [] {
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    };
    // The hold is set before the results arrive, so it already applies to their first filling.
    list.setRestHeld(true);
    list.setResults(results, TypeBadgeDefaults::builtIn(), AppFontPreset::systemRounded);
    settle();
    // All twelve widgets exist at once; only their contents are held back, which shows as an empty
    // result id.
    ASSERT_EQ(rows().size(), 12);
    EXPECT_EQ(rows().first()->result().id, results.front().id);
    EXPECT_TRUE(rows().last()->result().id.isEmpty()); // held
    // A row asked for is filled in at once all the same.
    EXPECT_EQ(list.row(6)->result().id, results[6].id);
    // Asking for row 6 filled that row alone and did not release the others.
    EXPECT_TRUE(rows().last()->result().id.isEmpty());
    // Releasing the hold is enough: the remaining rows fill during the following turns without a
    // new setResults().
    list.setRestHeld(false);
    settle();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(rows()[i]->result().id, results[size_t(i)].id) << i;
}

} // namespace
} // namespace tavrine::testing
