// Debounced searches, the generation rule, selection, copying and the windows the model opens.

#include "ModelTestSupport.h"
#include "support/TableRows.h"

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// Checks how the model turns typed queries into searches and published results, and how selection,
// copying and the panel build on them. updateQuery() raises the generation at once and searches
// later; an answer or a failure counts only if its generation is still the current one. Until then
// results() keeps the old list and visibleResults() is empty. Tests put such races in a fixed
// order by holding searches in the engine and releasing them by index. idle() waits for the work
// to settle, while spin() gives something unwanted a chance to happen.
class AppModelSearchTest : public ModelTest {
protected:
    // Three items give the initial, empty query three results. The fixture for copying derives
    // from this one, and its constructor runs later and replaces them.
    AppModelSearchTest() {
        engine->setItems({makeItem(u"alpha"_qs), makeItem(u"beta"_qs), makeItem(u"gamma"_qs)});
    }

    // Searches from here on wait for the test's answer.
    void holdSearches() { engine->holdSearches(true); }
    // The count runs over the whole test and released searches keep their index, so a second round
    // goes on where the first ended: answerHeld(0, 2) is followed by answerHeld(2, 4).
    void waitForHeld(qsizetype count) {
        ASSERT_TRUE(waitUntil([&] { return engine->heldSearchCount() == count; }));
    }
    // Takes the searches from the given position on. A test notes the number of searches first and
    // so leaves out those made while loading.
    QStringList searchesSince(qsizetype before) { return engine->searches().mid(before); }
    // Waits for `count` held searches in all, and lets those from `from` on go with their real answers;
    // later searches are not held.
    void answerHeld(qsizetype from, qsizetype count) {
        waitForHeld(count);
        // Holding ends before the first release because an answer can set off another search, such
        // as the one after a counted copy. That one would otherwise be held with nobody to release
        // it.
        engine->holdSearches(false);
        for (qsizetype i = from; i < count; ++i)
            engine->release(i, engine->answerTo(engine->heldQuery(i)));
    }
};

TEST_F(AppModelSearchTest, ABurstOfKeystrokesSearchesOnlyTheLastQuery) {
    createLoaded();
    const qint64 generation = model->search().searchGeneration();
    const qsizetype before = engine->searches().size();
    model->search().updateQuery(u"d"_qs);
    model->search().updateQuery(u"do"_qs);
    model->search().updateQuery(u"doc"_qs);
    // Each keystroke raises the generation at once, although the three lead to one search. This
    // makes answers to earlier queries stale even before the new search starts.
    EXPECT_EQ(model->search().searchGeneration(), generation + 3);
    EXPECT_TRUE(model->search().isSearching());
    idle();
    EXPECT_EQ(searchesSince(before), QStringList{u"doc"_qs});
    EXPECT_EQ(model->search().resultsQuery(), u"doc"_qs);
    EXPECT_FALSE(model->search().isSearching());
}

TEST_F(AppModelSearchTest, AnAnswerForAnOlderQueryIsDropped) {
    createLoaded();
    holdSearches();
    model->search().updateQuery(u"do"_qs);
    waitForHeld(1);
    model->search().updateQuery(u"doc"_qs);
    // Waiting for each search in turn fixes the indices: 0 is the search for do, 1 the one for
    // doc.
    waitForHeld(2);

    engine->release(0, resultsNamed({u"stale"}));
    spin(30);
    EXPECT_EQ(model->search().resultsQuery(), QString()) << "the answer for do must not be published";
    EXPECT_TRUE(model->search().isSearching()) << "a dropped answer leaves the search pending";

    engine->release(1, resultsNamed({u"doc one", u"doc two"}));
    ASSERT_TRUE(waitUntil([&] { return model->search().resultsQuery() == u"doc"_qs; }));
    EXPECT_EQ(model->search().results().size(), 2u);
    EXPECT_FALSE(model->search().isSearching());
}

TEST_F(AppModelSearchTest, AnAnswerForTheSameTextFromAnOlderGenerationIsDropped) {
    createLoaded();
    holdSearches();
    model->search().updateQuery(u"a"_qs);
    waitForHeld(1);
    model->search().updateQuery(u"ab"_qs);
    waitForHeld(2);
    // The text is back to that of search 0, so comparing query texts would accept its answer. Only
    // the generation tells the first a from the last.
    model->search().updateQuery(u"a"_qs);
    waitForHeld(3);

    engine->release(0, resultsNamed({u"from the first a"}));
    engine->release(1, resultsNamed({u"from ab"}));
    spin(30);
    EXPECT_NE(model->search().resultsQuery(), u"a"_qs);

    engine->release(2, resultsNamed({u"from the last a"}));
    ASSERT_TRUE(waitUntil([&] { return model->search().resultsQuery() == u"a"_qs; }));
    ASSERT_EQ(model->search().results().size(), 1u);
    EXPECT_EQ(model->search().results().front().item.name, u"from the last a"_qs);
}

TEST_F(AppModelSearchTest, VisibleResultsAreEmptyBetweenAQueryChangeAndItsAnswer) {
    createLoaded();
    // The loaded state shows all three items, so the empty list below is the effect of the new
    // query.
    ASSERT_EQ(model->search().visibleResults().size(), 3u);
    holdSearches();
    model->search().updateQuery(u"al"_qs);
    EXPECT_TRUE(model->search().visibleResults().empty());
    EXPECT_EQ(model->search().results().size(), 3u) << "the old list stays until the answer comes";
    waitForHeld(1);
    engine->release(0, resultsNamed({u"alpha"}));
    ASSERT_TRUE(waitUntil([&] { return model->search().visibleResults().size() == 1; }));
}

TEST_F(AppModelSearchTest, AChangedQueryClosesTheDetail) {
    createLoaded();
    model->search().setDetailResult(model->search().results().front());
    model->search().updateQuery(u"x"_qs);
    EXPECT_FALSE(model->search().detailResult());
}

TEST_F(AppModelSearchTest, SelectionStopsAtTheFirstAndLastRow) {
    engine->answer(u"five"_qs, resultsNamed({u"1", u"2", u"3", u"4", u"5"}));
    createLoaded();
    model->search().updateQuery(u"five"_qs);
    idle();
    model->search().setSelectedIndex(4);
    // With 5 rows the index stays within 0 to 4: 4 + 1 is held at 4, 4 - 10 goes to 0, and 0 + 2
    // gives 2.
    model->search().moveSelection(1);
    EXPECT_EQ(model->search().selectedIndex(), 4);
    model->search().moveSelection(-10);
    EXPECT_EQ(model->search().selectedIndex(), 0);
    model->search().moveSelection(2);
    EXPECT_EQ(model->search().selectedIndex(), 2);
}

TEST_F(AppModelSearchTest, MovingWithoutVisibleResultsDoesNothing) {
    createLoaded();
    holdSearches();
    model->search().updateQuery(u"pending"_qs);
    model->search().setSelectedIndex(1);
    // results() still holds the three old rows at this point, so the move must go by the visible
    // rows, of which there are none.
    model->search().moveSelection(1);
    EXPECT_EQ(model->search().selectedIndex(), 1);
}

// One case of a selection meeting a new answer. The expected index is the smaller of the selected
// one and the last row, but not below 0.
struct ClampCase {
    qint64 selected;
    qsizetype answered;
    qint64 expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter. The
// expected value is left out, since a failed EXPECT_EQ prints it anyway.
void PrintTo(const ClampCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "selected", c.selected, "answered", c.answered);
}

// The leading :: is needed: tavrine::testing is visible too through the using directives, so a
// plain testing would be ambiguous.
class SelectionClampTest : public AppModelSearchTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(SelectionClampTest, AnAppliedAnswerClampsTheSelection) {
    const ClampCase& c = GetParam();
    std::vector<SearchResult> answer;
    for (qsizetype i = 0; i < c.answered; ++i)
        answer.push_back(resultFor(makeItem(u"r"_qs + QString::number(i))));
    engine->answer(u"q"_qs, answer);
    createLoaded();
    // The selection is set first and may lie beyond the three loaded rows, such as 7. The setter
    // keeps it as it is; the answer to the query brings it into range.
    model->search().setSelectedIndex(c.selected);
    model->search().updateQuery(u"q"_qs);
    idle();
    EXPECT_EQ(model->search().selectedIndex(), c.expected);
}

// 7 against 2 rows falls to row 1, and 7 against no rows falls to 0. The cases 1 of 5 and 19 of 20
// are in range and must stay untouched, the latter being the last row exactly.
INSTANTIATE_TEST_SUITE_P(Answers, SelectionClampTest,
                         ::testing::Values(ClampCase{7, 2, 1}, ClampCase{7, 0, 0}, ClampCase{1, 5, 1},
                                           ClampCase{0, 0, 0}, ClampCase{19, 20, 19}));

TEST_F(AppModelSearchTest, AFailedSearchReportsItAndKeepsTheResults) {
    createLoaded();
    engine->fail(u"search"_qs, u"The index is gone."_qs);
    model->search().updateQuery(u"x"_qs);
    idle();
    EXPECT_EQ(model->statusText(), u"Search failed: The index is gone."_qs);
    EXPECT_FALSE(model->search().isSearching());
    EXPECT_EQ(model->search().results().size(), 3u);
    // The results still belong to the empty query while the current one is x. This mismatch keeps
    // the three old rows out of visibleResults().
    EXPECT_EQ(model->search().resultsQuery(), QString());
    EXPECT_TRUE(model->search().visibleResults().empty());
}

TEST_F(AppModelSearchTest, AFailureOfAnOlderQueryIsNotReported) {
    createLoaded();
    const QString status = model->statusText();
    holdSearches();
    model->search().updateQuery(u"x"_qs);
    waitForHeld(1);
    model->search().updateQuery(u"xy"_qs);
    waitForHeld(2);
    // Fails the search for x after xy has taken its place. Reporting it would show an error for a
    // query the user has already left, and ending the search state would hide that xy is still
    // running.
    engine->failHeld(0, u"The index is gone."_qs);
    spin(30);
    EXPECT_EQ(model->statusText(), status);
    EXPECT_TRUE(model->search().isSearching());
}

TEST_F(AppModelSearchTest, OnlySearchesThatRunTheQueryRecordTheirDuration) {
    createLoaded();
    EXPECT_FALSE(model->search().lastSearchDurationMilliseconds())
        << "the initial load does not time its search";
    model->search().updateQuery(u"al"_qs);
    idle();
    // The value is optional, so it must be present before it is read. A fast answer may round to
    // zero, which is why the next check allows 0.0.
    ASSERT_TRUE(model->search().lastSearchDurationMilliseconds());
    EXPECT_GE(*model->search().lastSearchDurationMilliseconds(), 0.0);
}

TEST_F(AppModelSearchTest, RunSearchRefreshesWithoutANewGeneration) {
    createLoaded();
    model->search().updateQuery(u"al"_qs);
    idle();
    const qint64 generation = model->search().searchGeneration();
    const qsizetype before = engine->searches().size();
    // Passing the current generation repeats the search for the same query, and its answer stays
    // valid. Nothing the user typed is made stale by a refresh.
    model->search().runSearch(generation);
    idle();
    EXPECT_EQ(model->search().searchGeneration(), generation);
    EXPECT_EQ(searchesSince(before), QStringList{u"al"_qs});
}

// ---- Copying ------------------------------------------------------------------------------------

class AppModelCopyTest : public AppModelSearchTest {
protected:
    // The bug's name, its entry ID and its bug ID all differ, so a test can tell which of them
    // reached the clipboard and which was counted.
    AppModelCopyTest() {
        TavrineItem bug = makeItem(u"Kernel panic"_qs, u"bug-entry"_qs);
        bug.type = TavrineItemType::bug;
        bug.bugID = u"BUG-7"_qs;
        engine->setItems({bug});
    }
};

TEST_F(AppModelCopyTest, CopyingABugPutsItsIDOnTheClipboardCountsItAndSearchesAgain) {
    createLoaded();
    model->search().updateQuery(u"BUG-7"_qs);
    idle();
    const qsizetype before = engine->searches().size();
    model->search().copySelectedAndClose();
    // Checked before idle(): a short text must be on the clipboard when the call returns, while
    // the count and the new search follow later.
    EXPECT_EQ(clipboard->texts, QStringList{u"BUG-7"_qs});
    idle();
    EXPECT_EQ(engine->callCount(u"recordCopy:bug-entry"_qs), 1);
    EXPECT_EQ(searchesSince(before), QStringList{u"BUG-7"_qs});
}

TEST_F(AppModelCopyTest, TheSearchAfterACopyWaitsUntilTheCopyIsCounted) {
    createLoaded();
    model->search().updateQuery(u"BUG-7"_qs);
    idle();
    const qsizetype before = engine->searches().size();
    engine->holdCopies();
    model->search().copySelectedAndClose();
    // Gives a search that does not wait for the count time to show up while the copy is still
    // held.
    spin(50);
    EXPECT_TRUE(searchesSince(before).isEmpty()) << "the ranking would miss the new copy";
    engine->openCopies();
    idle();
    const QStringList calls = engine->calls();
    const qsizetype copied = calls.indexOf(u"recordCopy:bug-entry"_qs);
    // indexOf gives -1 for a missing call, and the comparison with the search's position would
    // then pass without any copy having been counted.
    ASSERT_GE(copied, 0);
    // The same query was also searched before the copy, so the last occurrence is the one that
    // matters. It must be the final call of all.
    EXPECT_EQ(calls.lastIndexOf(u"search:BUG-7"_qs), calls.size() - 1);
    EXPECT_GT(calls.lastIndexOf(u"search:BUG-7"_qs), copied);
}

TEST_F(AppModelCopyTest, AFailedCountStillLeavesTheTextOnTheClipboard) {
    createLoaded();
    model->search().updateQuery(u"BUG-7"_qs);
    idle();
    engine->fail(u"recordCopy"_qs);
    model->search().copySelectedAndClose();
    idle();
    EXPECT_EQ(clipboard->texts, QStringList{u"BUG-7"_qs});
    // The status still reads as it did after loading: the copy itself worked, so a failed count is
    // not shown to the user.
    EXPECT_EQ(model->statusText(), u"Indexed 1 item"_qs);
}

// Return typed straight after the query, before its answer: the panel closes at once, and the row the
// answer puts under the selection reaches the clipboard when it comes, unless another copy came meanwhile.
TEST_F(AppModelCopyTest, AReturnBeforeTheAnswerCopiesTheSelectedRowOfItOnceItComes) {
    // Both names match kernel, with the bug in row 0 and the other entry in row 1. The selection
    // starts at 0, so the bug's ID is the text expected first.
    TavrineItem other = makeItem(u"Kernel oops"_qs, u"oops-entry"_qs);
    engine->setItems({engine->items().front(), other});
    createLoaded();
    holdSearches();
    model->search().updateQuery(u"kernel"_qs);
    model->search().copySelectedAndClose();
    // Nothing can be copied yet, as no answer for kernel has come. Copying a row of the old list
    // here would put the wrong entry on the clipboard.
    EXPECT_TRUE(clipboard->texts.isEmpty());
    // The query's own search and the copy's.
    answerHeld(0, 2);
    idle();
    EXPECT_EQ(clipboard->texts, QStringList{u"BUG-7"_qs});
    EXPECT_EQ(engine->callCount(u"recordCopy:bug-entry"_qs), 1);

    // The selection stays from the last answer; a shorter answer lowers it to its last row.
    clipboard->texts.clear();
    ASSERT_EQ(model->search().results().size(), 2u);
    // Row 1 is the last of the two kernel rows. The answer for oops has one row, so the selection
    // drops to 0 and the entry counted is oops-entry.
    model->search().setSelectedIndex(1);
    holdSearches();
    model->search().updateQuery(u"oops"_qs);
    model->search().copySelectedAndClose();
    answerHeld(2, 4);
    idle();
    ASSERT_EQ(clipboard->texts.size(), 1);
    EXPECT_EQ(engine->callCount(u"recordCopy:oops-entry"_qs), 1);

    // A copy made before the answer came is the one that stays; a query without rows copies nothing.
    clipboard->texts.clear();
    holdSearches();
    model->search().updateQuery(u"panic"_qs);
    model->search().copySelectedAndClose();
    // This copy is newer than the pending one for panic, which must therefore be dropped when its
    // answer arrives. The later request for a query without rows must not clear the clipboard
    // either.
    model->search().copyText(u"git status"_qs, std::nullopt);
    model->search().updateQuery(u"nothing matches this"_qs);
    model->search().copySelectedAndClose();
    // The copies' two searches and the last query's own (the one before it gave way).
    answerHeld(4, 7);
    idle();
    EXPECT_EQ(clipboard->texts, QStringList{u"git status"_qs});
    // The total of 2 is bug-entry and oops-entry. The copied command has no entry, and neither of
    // the last two pending copies was carried out.
    EXPECT_EQ(engine->callCount(u"recordCopy"_qs), 2);
}

TEST_F(AppModelCopyTest, ASelectionOutsideTheResultsCopiesNothing) {
    createLoaded();
    model->search().updateQuery(u"BUG-7"_qs);
    idle();
    // The answer has one row, and the setter accepts 5 unchecked, so copying has to test the range
    // itself before it reads a row.
    model->search().setSelectedIndex(5);
    model->search().copySelectedAndClose();
    idle();
    EXPECT_TRUE(clipboard->texts.isEmpty());
    EXPECT_EQ(engine->callCount(u"recordCopy"_qs), 0);
}

// A note of megabytes is decoded off the interface thread, so its text reaches the clipboard a moment
// after Return, counted as usual; a copy made meanwhile is the one that stays.
TEST_F(AppModelSearchTest, ALongNoteIsCopiedWholeUnlessAnotherCopyCameMeanwhile) {
    TavrineItem note = makeItem(u"Night run"_qs, u"night-run"_qs);
    note.type = TavrineItemType::note;
    // The sentence has 42 characters with its closing space, which makes a body of 336,000
    // characters.
    const QString body = u"Rebuild every shard, then check each one. "_qs.repeated(8000);
    note.notes = body;
    engine->setItems({note});
    createLoaded();
    model->search().updateQuery(u"night"_qs);
    idle();
    const qsizetype before = engine->searches().size();
    model->search().copySelectedAndClose();
    // The clipboard must still be empty when the call returns, unlike with a short text.
    EXPECT_TRUE(clipboard->texts.isEmpty()) << "decoded on the interface thread";
    idle();
    EXPECT_EQ(clipboard->texts, QStringList{body});
    EXPECT_EQ(engine->callCount(u"recordCopy:night-run"_qs), 1);
    EXPECT_EQ(searchesSince(before), QStringList{u"night"_qs});

    clipboard->texts.clear();
    // The long copy starts first but is ready last. Without a check for a newer copy it would
    // overwrite the command copied after it.
    model->search().copyText(note.notes, note.id.toString());
    model->search().copyText(u"git status"_qs, std::nullopt);
    idle();
    EXPECT_EQ(clipboard->texts, QStringList{u"git status"_qs}) << "the earlier copy came last";
}

TEST_F(AppModelCopyTest, CopyTextCountsOnlyWithAnEntry) {
    createLoaded();
    // Without an entry ID there is nothing to count, so two copies lead to one recorded call.
    model->search().copyText(u"git status"_qs, std::nullopt);
    model->search().copyText(u"BUG-7"_qs, u"bug-entry"_qs);
    idle();
    EXPECT_EQ(clipboard->texts, (QStringList{u"git status"_qs, u"BUG-7"_qs}));
    EXPECT_EQ(engine->callCount(u"recordCopy"_qs), 1);
}

// ---- Overlays and windows -----------------------------------------------------------------------

TEST_F(AppModelSearchTest, ClosingAnOverlayThatIsNotOpenChangesNothing) {
    createLoaded();
    EXPECT_FALSE(model->search().closeDetail());
    EXPECT_FALSE(model->search().closeCreator());
    // The focus tick moves only when an overlay really closes. The two calls that return false
    // leave it at 0, and the two that return true bring it to the 2 expected at the end.
    EXPECT_EQ(model->search().searchFocusTick(), 0);
    model->search().setDetailResult(model->search().results().front());
    EXPECT_TRUE(model->search().closeDetail());
    EXPECT_FALSE(model->search().detailResult());
    model->search().setCreatorIsOpen(true);
    EXPECT_TRUE(model->search().closeCreator());
    EXPECT_FALSE(model->search().creatorIsOpen());
    EXPECT_EQ(model->search().searchFocusTick(), 2);
}

TEST_F(AppModelSearchTest, ShowingAHiddenPanelStartsWithAnEmptyQuery) {
    createLoaded();
    model->search().updateQuery(u"al"_qs);
    idle();
    model->search().setDetailResult(model->search().results().front());
    model->search().setCreatorIsOpen(true);
    model->showSearch();
    EXPECT_EQ(model->search().query(), QString());
    EXPECT_FALSE(model->search().detailResult());
    EXPECT_FALSE(model->search().creatorIsOpen());
    // One step, although a detail and a creator were both open: showing the panel asks for the
    // focus once, not once for each overlay it closes.
    EXPECT_EQ(model->search().searchFocusTick(), 1);
    EXPECT_EQ(windows->presented, 1);
    idle();
    // The emptied query is searched as well, so the results match it again and do not stay with
    // al.
    EXPECT_EQ(model->search().resultsQuery(), QString());
}

TEST_F(AppModelSearchTest, ShowingAVisiblePanelKeepsItsQuery) {
    createLoaded();
    // Visibility decides whether the query is reset. The unchanged generation below shows that no
    // new query was set, while the panel is still presented once more.
    windows->panelVisible = true;
    model->search().updateQuery(u"al"_qs);
    idle();
    const qint64 generation = model->search().searchGeneration();
    model->showSearch();
    EXPECT_EQ(model->search().query(), u"al"_qs);
    EXPECT_EQ(model->search().searchGeneration(), generation);
    EXPECT_EQ(windows->presented, 1);
}

TEST_F(AppModelSearchTest, ClosingThePanelClosesItsOverlaysFirst) {
    createLoaded();
    windows->panelVisible = true;
    model->search().setDetailResult(model->search().results().front());
    model->search().setCreatorIsOpen(true);
    model->closeSearchPanel();
    EXPECT_FALSE(model->search().detailResult());
    EXPECT_FALSE(model->search().creatorIsOpen());
    // One request hides the panel even with two overlays open; closing them does not use up the
    // call.
    EXPECT_EQ(windows->hidden, 1);
}

TEST_F(AppModelSearchTest, SettingsOpenTheOneSettingsWindow) {
    createLoaded();
    model->showSettings();
    model->showSettings();
    // The model passes on both requests. It does not track whether the settings are already open.
    EXPECT_EQ(windows->settingsShown, 2);
}

} // namespace
