// Keys in the panel: the arrows, Return and Escape in their order, and typing that reaches the
// field before it has the focus.

#include "PanelTestSupport.h"

#include "ui/panel/FilterPills.h"
#include "ui/panel/ResultsList.h"
#include "ui/panel/SearchResultRow.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

namespace tavrine::testing {
namespace {

// Twelve commands titled "Deploy step 00" to "Deploy step 11" and then one bug. The tests rely on
// both parts: the commands are enough rows to scroll, and "crash" has to match the bug alone.
std::vector<TavrineItem> listItems() {
    std::vector<TavrineItem> items;
    for (int i = 0; i < 12; ++i)
        items.push_back(
            commandItem(u"Deploy step %1"_qs.arg(i, 2, 10, QChar(u'0')), u"deploy --step %1"_qs.arg(i)));
    items.push_back(bugItem(u"Crash on start"_qs, u"BUG-7"_qs, u"Reinstall."_qs));
    return items;
}

TEST(PanelKeys, ArrowsMoveTheSelectionAndStopAtTheEnds) {
    PanelHarness harness({listItems()});
    auto* list = harness.find<ResultsList>(u"resultsList"_qs);
    harness.press(Qt::Key_Down);
    harness.press(Qt::Key_Down);
    EXPECT_EQ(harness.model().search().selectedIndex(), 2);
    EXPECT_TRUE(list->row(2)->isSelected());
    EXPECT_FALSE(list->row(0)->isSelected());
    // Five presses from row 2 are three more than needed, so the selection has to stay at 0
    // instead of wrapping to the end.
    for (int i = 0; i < 5; ++i)
        harness.press(Qt::Key_Up);
    EXPECT_EQ(harness.model().search().selectedIndex(), 0);
    // The field keeps the focus and its text: the arrows are the panel's.
    EXPECT_EQ(QApplication::focusWidget(), harness.find(u"mainSearchField"_qs));
}

TEST(PanelKeys, MovingPastTheVisibleRowsCentresTheSelectedRow) {
    PanelHarness harness({listItems()});
    auto* list = harness.find<ResultsList>(u"resultsList"_qs);
    for (int i = 0; i < 8; ++i)
        harness.press(Qt::Key_Down);
    // The scroll position may take time to arrive, so it is awaited for up to 2000 milliseconds
    // before anything is measured.
    waitUntil([&] { return list->verticalScrollBar()->value() == list->centringScrollValue(8); }, 2000);
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
    // The row's geometry is in the coordinates of the scrolled content. Taking off the scroll
    // value gives its place in the viewport: a centre at 500 with the bar at 300 is seen at 200.
    const int rowCentre = list->row(8)->geometry().center().y() - list->verticalScrollBar()->value();
    EXPECT_NEAR(rowCentre, list->viewport()->height() / 2, 1);
}

TEST(PanelKeys, ArrowsDoNothingWhileAnOverlayIsShown) {
    PanelHarness harness({listItems()});
    harness.model().search().setDetailResult(harness.model().search().visibleResults().front());
    harness.press(Qt::Key_Down);
    EXPECT_EQ(harness.model().search().selectedIndex(), 0);
    // The detail is cleared before the creator opens, so that each overlay is shown to block the
    // arrows by itself.
    harness.model().search().setDetailResult(std::nullopt);
    harness.model().search().setCreatorIsOpen(true);
    harness.press(Qt::Key_Down);
    EXPECT_EQ(harness.model().search().selectedIndex(), 0);
}

TEST(PanelKeys, ReturnCopiesTheSelectedEntryThroughTheModelAndCloses) {
    PanelHarness harness({listItems()});
    harness.type(u"crash"_qs);
    ASSERT_EQ(harness.model().search().visibleResults().size(), 1u);
    harness.press(Qt::Key_Return);
    // What is copied is the bug's "BUG-7", not its title or the "Reinstall." text.
    EXPECT_EQ(harness.clipboard().texts, QStringList{u"BUG-7"_qs});
    EXPECT_EQ(harness.closeCount(), 1);
}

TEST(PanelKeys, ReturnWithoutVisibleResultsClosesWithoutCopying) {
    PanelHarness harness({listItems()});
    harness.type(u"zzzzqqq"_qs);
    ASSERT_TRUE(harness.model().search().visibleResults().empty());
    // Key_Enter is the keypad's key and has to act as Return does.
    harness.press(Qt::Key_Enter);
    EXPECT_TRUE(harness.clipboard().texts.isEmpty());
    EXPECT_EQ(harness.closeCount(), 1);
}

// Both overlays are open at once, and one press may close only one layer. The close count stays at
// 0 until neither is left, which takes the third press.
TEST(PanelKeys, EscapeClosesTheCreatorThenTheDetailThenThePanel) {
    PanelHarness harness({listItems()});
    harness.model().search().setDetailResult(harness.model().search().visibleResults().front());
    harness.model().search().setCreatorIsOpen(true);
    harness.press(Qt::Key_Escape);
    EXPECT_FALSE(harness.model().search().creatorIsOpen());
    EXPECT_TRUE(harness.model().search().detailResult().has_value());
    EXPECT_EQ(harness.closeCount(), 0);
    harness.press(Qt::Key_Escape);
    EXPECT_FALSE(harness.model().search().detailResult().has_value());
    EXPECT_EQ(harness.closeCount(), 0);
    harness.press(Qt::Key_Escape);
    EXPECT_EQ(harness.closeCount(), 1);
}

TEST(PanelKeys, EscapeWithAnOpenDraftHidesThePanelAndKeepsTheDraft) {
    PanelHarness harness({listItems()});
    harness.type(u"@dep"_qs);
    // The @ opens the draft and is not part of it, so the draft holds only what was typed after
    // it.
    ASSERT_EQ(harness.panel().fieldState().filterDraft, u"dep"_qs);
    harness.press(Qt::Key_Escape);
    EXPECT_EQ(harness.closeCount(), 1);
    // Shown again: the draft is still there and the focus is back in the main field.
    harness.model().showSearch();
    harness.settle();
    EXPECT_EQ(harness.panel().fieldState().filterDraft, u"dep"_qs);
    EXPECT_TRUE(harness.find(u"filterDraftPill"_qs)->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), harness.find(u"mainSearchField"_qs));
}

TEST(PanelKeys, ReturnInTheDraftCommitsItAndDoesNotCopy) {
    PanelHarness harness({listItems()});
    harness.type(u"@deploy"_qs);
    harness.press(Qt::Key_Return);
    // Committing puts the @ back: the draft "deploy" becomes the query "@deploy". The same Return
    // must not go on to the selected row, which would copy it and close the panel.
    EXPECT_EQ(harness.model().search().query(), u"@deploy"_qs);
    EXPECT_FALSE(harness.panel().fieldState().filterDraft.has_value());
    EXPECT_TRUE(harness.clipboard().texts.isEmpty());
    EXPECT_EQ(harness.closeCount(), 0);
    EXPECT_EQ(QApplication::focusWidget(), harness.find(u"mainSearchField"_qs));
}

TEST(PanelKeys, ReturnOnABlankDraftKeepsItOpen) {
    PanelHarness harness({listItems()});
    harness.type(u"@"_qs);
    harness.press(Qt::Key_Return);
    // A blank draft is still a draft. If Return had dropped or committed it, the optional would
    // hold nothing and this comparison would fail.
    EXPECT_EQ(harness.panel().fieldState().filterDraft, QString());
    EXPECT_EQ(harness.closeCount(), 0);
    EXPECT_TRUE(harness.clipboard().texts.isEmpty());
}

TEST(PanelKeys, TypingThatReachesThePanelItselfGoesIntoTheField) {
    PanelHarness harness({listItems()});
    // As while the window is still being activated: the keys land on the panel, not on the field.
    harness.panel().setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &harness.panel());
    // The keys are sent to the panel widget directly. All three letters must arrive, including the
    // first, which is typed while the field does not have the focus.
    QTest::keyClicks(&harness.panel(), u"dep"_qs);
    harness.settle();
    EXPECT_EQ(harness.find<QLineEdit>(u"mainSearchField"_qs)->text(), u"dep"_qs);
    EXPECT_EQ(harness.model().search().query(), u"dep"_qs);
}

} // namespace
} // namespace tavrine::testing
