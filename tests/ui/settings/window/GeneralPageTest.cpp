// The General page: what it shows for each state of the model and what each control asks of it.

#include "SettingsTestSupport.h"

#include "support/FocusedKeys.h"
#include "ui/badges/CapsuleLabel.h"
#include "ui/kit/Button.h"
#include "ui/kit/MetricPill.h"
#include "ui/kit/TextLabel.h"
#include "ui/settings/IssueRow.h"
#include "ui/settings/LibraryButton.h"
#include "ui/settings/SettingsPanel.h"
#include "ui/settings/ShortcutRecorder.h"
#include "ui/settings/ToggleSwitch.h"

#include <QScrollArea>

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// Builds a small Markdown note with the front matter the importer accepts; files without front
// matter serve as the opposite, and each counts as one issue. The tests hand such files to a
// harness and compare the page's pills, buttons and lists with the model. Widgets are looked up
// once by name and read again after a change, so the page has to update them in place. Imports,
// searches and shortcut changes finish on later turns of the event loop, so the tests call
// settle() or waitUntil() before they read the outcome.
QString entry(const QString& name) {
    return u"---\nschema: tavrine/v1\ntype: note\nname: "_qs + name + u"\n---\nBody\n"_qs;
}

TEST(GeneralPageTest, WithoutALibraryItOffersToChooseOneAndCannotRescan) {
    SettingsHarness harness({.library = false});
    auto* library = harness.find<LibraryButton>(u"libraryButton"_qs);
    EXPECT_EQ(library->symbol(), u"folder.badge.plus"_qs);
    EXPECT_EQ(library->titleText(), u"Choose a library"_qs);
    EXPECT_EQ(library->detailText(), u"Select the folder that contains your Markdown entries."_qs);
    EXPECT_EQ(library->actionText(), u"Choose\u2026"_qs);
    // Without a library the three buttons differ: rescanning and clearing stay in view but
    // disabled, while the combined button is hidden.
    EXPECT_FALSE(harness.find(u"rescanLibraryButton"_qs)->isEnabled());
    EXPECT_FALSE(harness.find(u"clearAndRescanButton"_qs)->isVisible());
    EXPECT_FALSE(harness.find(u"clearIndexButton"_qs)->isEnabled());

    // The chooser's answer has to be set before the click that asks for it. The import then runs
    // on, so the page is read after settle().
    harness.choosers().folder = harness.libraryFolder();
    harness.click(library);
    harness.settle();
    EXPECT_EQ(harness.model().library().importRootURL(), harness.libraryFolder());
    EXPECT_EQ(library->symbol(), u"folder.fill"_qs);
    EXPECT_EQ(library->titleText(), u"library"_qs);
    EXPECT_EQ(library->detailText(), harness.libraryFolder());
    EXPECT_EQ(library->actionText(), u"Change\u2026"_qs);
}

// A library is chosen but holds no entries. Rescanning stays possible because files may have been
// added since, whereas both clears would have nothing to remove.
TEST(GeneralPageTest, AnEmptyIndexDisablesBothClearsButNotTheRescan) {
    SettingsHarness harness;
    EXPECT_EQ(harness.find<MetricPill>(u"itemsPill"_qs)->text(), u"0 items"_qs);
    EXPECT_TRUE(harness.find(u"rescanLibraryButton"_qs)->isEnabled());
    EXPECT_TRUE(harness.find(u"clearAndRescanButton"_qs)->isVisible());
    EXPECT_FALSE(harness.find(u"clearAndRescanButton"_qs)->isEnabled());
    EXPECT_FALSE(harness.find(u"clearIndexButton"_qs)->isEnabled());
}

TEST(GeneralPageTest, RescanningReadsIndexingAndCannotBePressedTwice) {
    SettingsHarness harness({.files = {{u"a.md"_qs, entry(u"Alpha"_qs)}}});
    auto* rescan = harness.find<Button>(u"rescanLibraryButton"_qs);
    EXPECT_EQ(rescan->text(), u"Rescan Library"_qs);
    harness.click(rescan);
    // The rescan starts on the next turn of the event loop and sets the state at once.
    ASSERT_TRUE(
        waitUntil([&] { return harness.model().library().isRescanning() || harness.model().isIdle(); }));
    // The wait above also ends when the model is idle, because a scan of one file may be over
    // before the condition is next tested. The busy look is then checked only if it was caught;
    // the end state below is checked either way.
    if (harness.model().library().isRescanning()) {
        EXPECT_EQ(rescan->text(), u"Indexing"_qs);
        EXPECT_FALSE(rescan->isEnabled());
    }
    harness.settle();
    EXPECT_EQ(rescan->text(), u"Rescan Library"_qs);
    EXPECT_TRUE(rescan->isEnabled());
}

TEST(GeneralPageTest, ClearAndRescanClearsAtOnceAndImportsAgain) {
    SettingsHarness harness({.files = {{u"a.md"_qs, entry(u"Alpha"_qs)}, {u"b.md"_qs, entry(u"Beta"_qs)}}});
    ASSERT_EQ(harness.model().library().itemCount(), 2);
    EXPECT_EQ(harness.find<MetricPill>(u"itemsPill"_qs)->text(), u"2 items"_qs);
    int counts = 0;
    bool sawEmpty = false;
    // The count is 2 before and after, so reading it at the end could not tell a clear and import
    // from no clear at all. The listener catches the moment in between when the count is 0.
    QObject::connect(&harness.model().library(), &LibraryModel::itemCountChanged, [&] {
        ++counts;
        sawEmpty = sawEmpty || harness.model().library().itemCount() == 0;
    });
    harness.click(harness.find(u"clearAndRescanButton"_qs));
    // The other clear button opens a confirmation first. This one must not, since the entries are
    // read in again straight away.
    EXPECT_EQ(harness.view().clearIndexDialog(), nullptr) << "no confirmation";
    harness.settle();
    EXPECT_TRUE(sawEmpty);
    EXPECT_EQ(harness.model().library().itemCount(), 2);
    EXPECT_EQ(harness.find(u"clearAndRescanButton"_qs)->toolTip(),
              u"Clear the index and immediately re-import the active directory"_qs);
}

TEST(GeneralPageTest, IssuesTurnTheCountsOrangeAndAreListedWithinTheirHeight) {
    SettingsOptions options;
    options.files.append({u"good.md"_qs, entry(u"Good"_qs)});
    // Forty files that cannot be imported beside one good one: enough rows to fill the list far
    // beyond its height limit.
    for (int i = 0; i < 40; ++i)
        options.files.append({u"bad-"_qs + QString::number(i) + u".md"_qs, u"no front matter"_qs});
    SettingsHarness harness(options);
    ASSERT_EQ(harness.model().library().importSummary().issues.size(), 40u);
    auto* issues = harness.find<MetricPill>(u"issuesPill"_qs);
    EXPECT_EQ(issues->text(), u"40 issues"_qs);
    EXPECT_EQ(issues->color(), AppearanceColor::system(SystemColor::orange));
    EXPECT_EQ(harness.find<SettingsPanel>(u"settingsPanel:Index"_qs)->systemImage(),
              u"exclamationmark.triangle"_qs);
    auto* list = harness.find<QScrollArea>(u"issueList"_qs);
    ASSERT_TRUE(list->isVisible());
    // The list stops growing at 132 and scrolls from there. The row count below shows that the
    // limit cuts the height and not the number of issues listed.
    EXPECT_LE(list->height(), 132);
    EXPECT_EQ(list->findChildren<IssueRow*>().size(), 40);
    EXPECT_EQ(harness.find<TextLabel>(u"indexStatus"_qs)->text(), u"Indexed 1 item with 40 issues"_qs);

    // Deleting the files changes nothing on the page by itself here; the manual rescan brings the
    // issues down to none. The list then hides, and the pill and the panel's symbol return to
    // their normal look.
    for (int i = 0; i < 40; ++i)
        QFile::remove(harness.libraryFolder() + u"/bad-"_qs + QString::number(i) + u".md"_qs);
    harness.model().library().rescan(LibraryRescanReason::manual());
    harness.settle();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(issues->color(), AppearanceColor::system(SystemColor::secondary));
    EXPECT_EQ(harness.find<SettingsPanel>(u"settingsPanel:Index"_qs)->systemImage(), u"checkmark.circle"_qs);
}

// One good and one bad file give a count of one in both pills, where a fixed plural would read "1
// items". Zero takes the plural, as the empty index shows with "0 items".
TEST(GeneralPageTest, ACountOfOneReadsInTheSingular) {
    SettingsHarness harness(
        {.files = {{u"good.md"_qs, entry(u"Good"_qs)}, {u"bad.md"_qs, u"no front matter"_qs}}});
    EXPECT_EQ(harness.find<MetricPill>(u"itemsPill"_qs)->text(), u"1 item"_qs);
    EXPECT_EQ(harness.find<MetricPill>(u"issuesPill"_qs)->text(), u"1 issue"_qs);
}

// Switching libraries while the page is shown lists the new library's issues, and they stay listed
// through a rescan and a page switch.
TEST(GeneralPageTest, TheIssueListFollowsALibrarySwitchWhileThePageIsShown) {
    SettingsHarness harness(
        {.files = {{u"good.md"_qs, entry(u"Good"_qs)}, {u"bad.md"_qs, u"no front matter"_qs}}});
    auto* list = harness.find<QScrollArea>(u"issueList"_qs);
    // The rows shown in full: the list is as tall as they are (up to its limit), and each has a height.
    auto shownIssues = [&] {
        // Runs checks of its own besides returning the file names, so every call tests the list's
        // visibility and height again.
        EXPECT_TRUE(list->isVisible());
        // Rows that want 50 pixels give a list of 50, and rows that want 300 give one of 132. A
        // list left at the height of earlier rows fails here.
        EXPECT_EQ(list->height(), std::min(list->widget()->sizeHint().height(), 132));
        QStringList paths;
        // Rows that are hidden or were never given a height are skipped, so an issue the user
        // could not see is missing from the returned names.
        for (IssueRow* row : list->findChildren<IssueRow*>())
            if (row->isVisibleTo(list) && row->height() > 0)
                paths.append(QFileInfo(row->issue().path).fileName());
        // Sorted so that the comparison does not depend on the order in which the rows were made.
        paths.sort();
        return paths;
    };
    EXPECT_EQ(shownIssues(), QStringList{u"bad.md"_qs});

    const QString other = harness.home() + u"/other"_qs;
    writeFile(other + u"/fine.md"_qs, entry(u"Fine"_qs).toUtf8());
    writeFile(other + u"/broken-1.md"_qs, "no front matter");
    writeFile(other + u"/broken-2.md"_qs, "no front matter");
    harness.choosers().folder = other;
    // Called on the model and not through the page's button, so the page has to notice the switch
    // from the model's signals.
    harness.model().library().chooseImportRoot();
    harness.settle();
    ASSERT_EQ(harness.model().library().importSummary().issues.size(), 2u);
    EXPECT_EQ(harness.find<MetricPill>(u"issuesPill"_qs)->text(), u"2 issues"_qs);
    EXPECT_EQ(shownIssues(), (QStringList{u"broken-1.md"_qs, u"broken-2.md"_qs}));

    harness.model().library().rescan(LibraryRescanReason::manual());
    harness.settle();
    EXPECT_EQ(shownIssues(), (QStringList{u"broken-1.md"_qs, u"broken-2.md"_qs}));

    // Leaving the page and coming back must not empty the list or flatten its rows, although no
    // import runs in between.
    harness.view().selectPage(SettingsPage::appearance);
    harness.view().selectPage(SettingsPage::general);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownIssues(), (QStringList{u"broken-1.md"_qs, u"broken-2.md"_qs}));
}

TEST(GeneralPageTest, ALongIssueMessageStopsAtTwoLinesAndALongPathIsCutInTheMiddle) {
    // The sentence has 43 characters and is repeated eight times. The resulting 344 cannot fit on
    // two lines of 260 pixels, so the message has to be cut.
    ImportIssue issue{u"/very/long/folder/names/that/go/on/and/on/until/the/row/ends/notes/entry.md"_qs,
                      QString(u"The front matter could not be read because "_qs).repeated(8)};
    IssueRow row(issue);
    row.resize(300, 80);
    // Asked with an explicit width, so the wrapping can be checked before the row is shown. The
    // path below is asked without one and needs the row laid out first.
    EXPECT_EQ(row.messageText()->shownLines(260).size(), 2);
    EXPECT_TRUE(row.messageText()->shownLines(260).last().endsWith(u'\u2026'));
    row.show();
    QCoreApplication::processEvents();
    // Cutting in the middle keeps both useful ends, the first folder and the file's name. A cut at
    // the end would lose the name.
    const QString shown = row.pathText()->shownLines().front();
    EXPECT_TRUE(shown.startsWith(u"/very"_qs)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(u"entry.md"_qs)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u'\u2026'));
}

TEST(GeneralPageTest, TheLastSearchPillAppearsAfterASearch) {
    SettingsHarness harness({.files = {{u"a.md"_qs, entry(u"Alpha"_qs)}}});
    auto* pill = harness.find<MetricPill>(u"lastSearchPill"_qs);
    // The pill is expected to be hidden only while the model has no search time yet, so the check
    // depends on the model and not on the harness having run no search.
    if (!harness.model().search().lastSearchDurationMilliseconds()) {
        EXPECT_FALSE(pill->isVisible());
    }
    harness.model().search().updateQuery(u"alp"_qs);
    // Waits for results that belong to this query, so that an earlier search cannot be taken for
    // the one just started.
    ASSERT_TRUE(waitUntil([&] { return harness.model().search().resultsQuery() == u"alp"_qs; }));
    harness.settle();
    // Fatal, because the value is dereferenced below.
    ASSERT_TRUE(harness.model().search().lastSearchDurationMilliseconds());
    EXPECT_TRUE(pill->isVisible());
    // Shown with one decimal: 12.34 milliseconds reads "12.3".
    EXPECT_EQ(pill->value(),
              QString::asprintf("%.1f", *harness.model().search().lastSearchDurationMilliseconds()));
    EXPECT_EQ(pill->label(), u"ms"_qs);
}

TEST(GeneralPageTest, TheRecorderStoresAShortcutRefusesOnesThatStealTypingAndClears) {
    SettingsHarness harness;
    auto* recorder = harness.find<ShortcutRecorder>(u"shortcutRecorder"_qs);
    auto* description = harness.find<CapsuleLabel>(u"shortcutDescription"_qs);
    EXPECT_EQ(description->text(), u"Ctrl+Shift+Space"_qs);
    EXPECT_GE(recorder->width(), 260);

    harness.click(recorder);
    EXPECT_TRUE(recorder->isRecording());
    // Shift+A is how a capital A is typed, so as a shortcut it would take that letter from the
    // user. The recorder refuses it, shows a hint and goes on listening.
    QTest::keyClick(recorder, Qt::Key_A, Qt::ShiftModifier);
    EXPECT_TRUE(recorder->isRecording()) << "refused: still listening";
    EXPECT_FALSE(recorder->hint().isEmpty());
    EXPECT_TRUE(harness.find(u"shortcutHint"_qs)->isVisible());
    QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(recorder->isRecording());
    // The stored text is there as soon as the keys are taken. The description may follow a little
    // later, which is why it is waited for.
    EXPECT_EQ(harness.settings().value(u"tavrine.shortcuts.showSearch"_qs).toString(), u"Ctrl+Alt+K"_qs);
    ASSERT_TRUE(waitUntil([&] { return description->text() == u"Ctrl+Alt+K"_qs; }));
    EXPECT_EQ(recorder->displayedText(), u"Ctrl+Alt+K"_qs);
    EXPECT_FALSE(harness.find(u"shortcutHint"_qs)->isVisible());

    harness.click(recorder);
    // Escape ends the recording without a change, so the combination from before is still in
    // force.
    QTest::keyClick(recorder, Qt::Key_Escape);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(harness.model().shell().searchShortcut(),
              QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K));

    harness.click(recorder);
    // While the recorder listens, Backspace means no shortcut. The model then holds no value at
    // all, and the description says so in words.
    QTest::keyClick(recorder, Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return description->text() == u"Not set"_qs; }));
    EXPECT_EQ(harness.model().shell().searchShortcut(), std::nullopt);
}

// From the keyboard alone: Tab reaches the recorder, then its clear button, and Space there clears the
// shortcut.
TEST(GeneralPageTest, TheShortcutCanBeClearedFromTheKeyboard) {
    SettingsHarness harness;
    auto* recorder = harness.find<ShortcutRecorder>(u"shortcutRecorder"_qs);
    auto* description = harness.find<CapsuleLabel>(u"shortcutDescription"_qs);
    // Tab moves the focus only within an active window, so the view is shown and focused before
    // the keys are sent.
    ASSERT_TRUE(showFocused(harness.view()));
    recorder->setFocus(Qt::TabFocusReason);
    QTest::keyClick(recorder, Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_EQ(focused, recorder->clearButton());
    QTest::keyClick(focused, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return description->text() == u"Not set"_qs; }));
    EXPECT_EQ(harness.model().shell().searchShortcut(), std::nullopt);
    // Space has to act on the clear button alone and must not also set the recorder listening.
    EXPECT_FALSE(recorder->isRecording());
}

TEST(GeneralPageTest, LaunchAtLoginWritesTheAutostartEntry) {
    SettingsHarness harness;
    auto* toggle = harness.find<ToggleSwitch>(u"launchAtLoginSwitch"_qs);
    // The entry lies under the harness's own home folder, so the test does not touch the real
    // autostart folder of whoever runs it.
    const QString entryPath = harness.home() + u"/autostart/tavrine.desktop"_qs;
    EXPECT_FALSE(toggle->isOn());
    // Being on means that the file exists: the first click creates it, and the second removes it
    // again.
    harness.click(toggle);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(QFileInfo::exists(entryPath));
    harness.click(toggle);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(QFileInfo::exists(entryPath));
}

} // namespace
