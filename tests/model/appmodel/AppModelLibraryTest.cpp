// The library folder, rescans and their coalescing, library-changed events, the watch and index clearing.

#include "ModelTestSupport.h"

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// Drives the model's library through folder choice, rescans, the watch and index clearing, and
// checks the outcome in the engine, the status text and the plugin events. A test sets its
// options, builds the model with createLoaded() and usually picks the folder with chooseLibrary(),
// which accounts for the first import and the first event. It then changes files, asks for rescans
// and lets idle() settle the work. For overlapping requests, gatedIO holds an import, or the
// engine holds a search, until the test lets it go. Import counts are totals, so they include the
// one made by choosing the folder.
class AppModelLibraryTest : public ModelTest {
protected:
    // Both entries are on disk before a test body runs, which is where the expected count of 2
    // items comes from. The plugin engine is switched on because the tests read the announced
    // events; the test for the switched-off engine resets the option before it creates the model.
    AppModelLibraryTest() {
        writeEntry(library, u"Notes/alpha.md"_qs, u"Alpha"_qs);
        writeEntry(library, u"Notes/beta.md"_qs, u"Beta"_qs);
        options.pluginEngineEnabled = true;
    }

    // Only the test's own requests rescan: the watch walks on a timer that does not fire during the test.
    void quietWatch() {
        // Tests call this before createLoaded(), so that the model is built with these options.
        // Without it, a rescan started by the watch could add an import or an event and upset
        // exact counts such as imports() == 3.
        options.watch.useEvents = false;
        options.watch.period = std::chrono::seconds(30);
    }

    // Changes an entry's name, so that its file's size and time change.
    void rename(const QString& relativePath, const QString& name) {
        // The pause keeps the new modification time apart from that of the previous write, so the
        // change shows even if the file system stores times coarsely or the new name has the same
        // length.
        QThread::msleep(5);
        writeEntry(library, relativePath, name);
    }
    void waitForHeldImport() {
        // A held import is one that has started and is stopped at the gate, so requests made after
        // this point are sure to overlap it. ASSERT_TRUE returns from the enclosing function,
        // which is why the helper must return void.
        ASSERT_TRUE(waitUntil([&] { return gatedIO->heldImports() == 1; }));
    }
    // Lists one origin for each event, in order and with duplicates kept. Comparing it with a
    // one-element list therefore also proves that there was just one announcement.
    QStringList origins() const {
        QStringList found;
        for (const auto& emitted : plugins->emitted)
            found.append(emitted.context.origin);
        return found;
    }
    // Looks in the engine's items rather than in the search results, so the answer does not depend
    // on the current query or on a search having finished.
    bool engineHolds(const QString& name) const {
        for (const TavrineItem& item : engine->items()) {
            if (item.name == name)
                return true;
        }
        return false;
    }
};

TEST_F(AppModelLibraryTest, ChoosingAFolderRemembersItImportsItAndWatchesIt) {
    createLoaded();
    chooseLibrary();
    EXPECT_EQ(choosers->requests, QStringList{u"Choose Library/Import"_qs});
    EXPECT_EQ(model->library().importRootURL(), library);
    // The folder is stored as the encoded bytes of its path, so the expected value goes through
    // QFile::encodeName rather than comparing strings.
    EXPECT_EQ(settings->value(u"tavrine.importRootBookmark"_qs).toByteArray(), QFile::encodeName(library));
    EXPECT_EQ(model->library().itemCount(), 2);
    EXPECT_EQ(model->library().importSummary(), (ImportSummary{2, {}}));
    EXPECT_EQ(model->statusText(), u"Indexed 2 items"_qs);
    EXPECT_EQ(model->search().results().size(), 2u);
    EXPECT_FALSE(model->library().isRescanning());
    // Only the stopped mode is ruled out, so the test holds however the watch observes the folder.
    EXPECT_NE(model->library().watch().mode(), LibraryWatch::Mode::stopped);
    EXPECT_EQ(model->library().lastFingerprint(), libraryFingerprint(library));
    // Choosing a folder counts as the user's own action. The ASSERT also guards the two front()
    // calls below, which need a non-empty list.
    ASSERT_EQ(origins(), QStringList{u"user"_qs});
    EXPECT_EQ(plugins->emitted.front().libraryPath, library);
    EXPECT_EQ(plugins->emitted.front().trigger, PluginTriggerEvent::libraryChanged);
}

TEST_F(AppModelLibraryTest, ACancelledChooserChangesNothing) {
    createLoaded();
    // An empty optional is how the chooser reports that the user cancelled.
    choosers->folder = std::nullopt;
    model->library().chooseImportRoot();
    idle();
    EXPECT_FALSE(model->library().importRootURL());
    EXPECT_EQ(gatedIO->imports(), 0);
    EXPECT_EQ(model->statusText(), u"No import directory selected"_qs);
}

TEST_F(AppModelLibraryTest, AFolderThatCannotBeRememberedKeepsTheOldLibrary) {
    createLoaded();
    chooseLibrary();
    // The path does not exist, so saving it fails after the chooser has already returned it. The
    // model must save first and switch folders afterwards, or it would lose the working library.
    choosers->folder = home.filePath(u"no-such-folder"_qs);
    model->library().chooseImportRoot();
    idle();
    EXPECT_TRUE(model->statusText().startsWith(u"Could not save directory permission: "_qs))
        << model->statusText().toStdString();
    EXPECT_EQ(model->library().importRootURL(), library);
    // The single import is the one from the first, successful choice.
    EXPECT_EQ(gatedIO->imports(), 1);
    EXPECT_NE(model->library().watch().mode(), LibraryWatch::Mode::stopped);
}

TEST_F(AppModelLibraryTest, ARescanWithoutALibraryDoesNothing) {
    createLoaded();
    model->library().rescan(LibraryRescanReason::manual());
    // Checked before idle(), so it shows that the request was turned down at once and not that a
    // rescan started and ended.
    EXPECT_FALSE(model->library().isRescanning());
    idle();
    EXPECT_EQ(gatedIO->imports(), 0);
}

TEST_F(AppModelLibraryTest, AManualRescanDuringTheInitialOneRunsOnceMoreAndIsAnnouncedAsTheUsers) {
    quietWatch();
    createLoaded();
    chooseLibrary();
    // Drops the event from choosing the folder, so that only those caused by the rescans below are
    // compared.
    plugins->emitted.clear();
    rename(u"Notes/alpha.md"_qs, u"Alpha two"_qs);
    gatedIO->hold();
    // This import takes in the renamed entry, but an initial rescan is not the user's request. The
    // manual requests that arrive while it is held give the announcement its origin, user.
    model->library().rescan(LibraryRescanReason::initial());
    waitForHeldImport();
    EXPECT_TRUE(model->library().isRescanning());
    model->library().rescan(LibraryRescanReason::manual());
    model->library().rescan(LibraryRescanReason::manual());
    gatedIO->letGo();
    idle();
    // The three imports are the one from choosing the folder, the held initial one and a single
    // run for both manual requests.
    EXPECT_EQ(gatedIO->imports(), 3) << "the two requests made during the import run once";
    EXPECT_EQ(origins(), QStringList{u"user"_qs}) << "the second import found nothing new";
}

TEST_F(AppModelLibraryTest, PluginWritesDuringARescanPoolIntoOnePendingRescan) {
    quietWatch();
    createLoaded();
    chooseLibrary();
    plugins->emitted.clear();
    rename(u"Notes/alpha.md"_qs, u"Alpha two"_qs);
    gatedIO->hold();
    model->library().rescan(LibraryRescanReason::manual());
    waitForHeldImport();
    // The depth of an event is one more than that of the run that wrote. No depth gives 1 and
    // depth 1 gives 2, and the pooled rescan keeps the larger, hence the 2 expected below. IDs of
    // plugins and runs are gathered in order of arrival.
    plugins->reportLibraryWrite(u"plugin.a"_qs, u"run-1"_qs, std::nullopt);
    plugins->reportLibraryWrite(u"plugin.b"_qs, u"run-2"_qs, 1);
    // Gives the reported writes time to become a pending rescan while the import is still held.
    // Letting go earlier could start separate rescans instead of one pooled one.
    spin(20);
    gatedIO->letGo();
    idle();
    EXPECT_EQ(gatedIO->imports(), 3);
    // The held import already indexed the rename, so the pending one has nothing to announce. One
    // event is the right total for two rescans.
    ASSERT_EQ(plugins->emitted.size(), 1u);
    const PluginEventContext& context = plugins->emitted.front().context;
    EXPECT_EQ(context.origin, u"plugin"_qs) << "a pending plugin rescan names the change";
    EXPECT_EQ(context.originPluginIDs, (QStringList{u"plugin.a"_qs, u"plugin.b"_qs}));
    EXPECT_EQ(context.causingRunIDs, (QStringList{u"run-1"_qs, u"run-2"_qs}));
    EXPECT_EQ(context.causalDepth, 2);
}

TEST_F(AppModelLibraryTest, AFilesystemRequestDoesNotReplaceAPendingPluginRescan) {
    quietWatch();
    createLoaded();
    chooseLibrary();
    plugins->emitted.clear();
    gatedIO->hold();
    model->library().rescan(LibraryRescanReason::manual());
    waitForHeldImport();
    plugins->reportLibraryWrite(u"plugin.a"_qs, u"run-1"_qs, 2);
    spin(20);
    // The filesystem request arrives last, yet the pending rescan must keep its plugin origin and
    // its depth of 2 + 1 = 3. If it were replaced, the chain of causes would be lost and the depth
    // would start again.
    model->library().rescan(LibraryRescanReason::filesystem());
    rename(u"Notes/beta.md"_qs, u"Beta two"_qs); // seen by the pending rescan only
    gatedIO->letGo();
    idle();
    EXPECT_EQ(gatedIO->imports(), 3);
    ASSERT_EQ(origins(), QStringList{u"plugin"_qs});
    EXPECT_EQ(plugins->emitted.front().context.causalDepth, 3);
    EXPECT_TRUE(engineHolds(u"Beta two"_qs));
}

TEST_F(AppModelLibraryTest, APluginWriteRescansOneLevelDeeper) {
    quietWatch();
    createLoaded();
    chooseLibrary();
    plugins->emitted.clear();
    rename(u"Notes/alpha.md"_qs, u"Alpha two"_qs);
    plugins->reportLibraryWrite(u"plugin.a"_qs, u"run-1"_qs, std::nullopt);
    // Waits for the event itself, since the rescan follows the report at a later time. The idle()
    // after it lets a surplus second event appear before the size is checked.
    ASSERT_TRUE(waitUntil([&] { return !plugins->emitted.empty(); }));
    idle();
    ASSERT_EQ(plugins->emitted.size(), 1u);
    EXPECT_EQ(plugins->emitted.front().context.causalDepth, 1);
    EXPECT_EQ(plugins->emitted.front().context.originPluginID, u"plugin.a"_qs);
    EXPECT_EQ(plugins->emitted.front().context.causingRunID, u"run-1"_qs);
}

TEST_F(AppModelLibraryTest, AnUnchangedLibraryIsNotAnnounced) {
    quietWatch();
    createLoaded();
    chooseLibrary();
    model->library().rescan(LibraryRescanReason::manual());
    idle();
    // The second import did run, so the single origin below comes from comparing content and not
    // from skipping the rescan.
    EXPECT_EQ(gatedIO->imports(), 2);
    EXPECT_EQ(origins(), QStringList{u"user"_qs});
}

TEST_F(AppModelLibraryTest, NothingIsAnnouncedWhileThePluginEngineIsOff) {
    quietWatch();
    options.pluginEngineEnabled = false;
    createLoaded();
    chooseLibrary();
    rename(u"Notes/alpha.md"_qs, u"Alpha two"_qs);
    model->library().rescan(LibraryRescanReason::manual());
    idle();
    EXPECT_TRUE(plugins->emitted.empty());
    EXPECT_FALSE(plugins->lastError());
}

TEST_F(AppModelLibraryTest, AnAnnouncementThatCannotBeQueuedIsReportedToThePluginScreen) {
    createLoaded();
    // The refusal affects only the queueing of the event. Indexing has succeeded by then, so the
    // status text must still report 2 items, and the error goes to the plugin side.
    plugins->refusal = u"The ledger is locked."_qs;
    chooseLibrary();
    EXPECT_EQ(plugins->lastError(),
              u"The library was indexed, but automations could not be queued: The ledger is locked."_qs);
    EXPECT_EQ(model->statusText(), u"Indexed 2 items"_qs);
}

TEST_F(AppModelLibraryTest, AFailedImportIsReportedAndAnnouncesNothing) {
    quietWatch();
    createLoaded();
    chooseLibrary();
    plugins->emitted.clear();
    gatedIO->failImports(u"The library cannot be read."_qs);
    // A real change is waiting on disk, so the missing event is due to the failed import and not
    // to an unchanged library.
    rename(u"Notes/alpha.md"_qs, u"Alpha two"_qs);
    model->library().rescan(LibraryRescanReason::manual());
    idle();
    EXPECT_EQ(model->statusText(), u"Import failed: The library cannot be read."_qs);
    EXPECT_FALSE(model->library().isRescanning());
    EXPECT_TRUE(plugins->emitted.empty());
}

TEST_F(AppModelLibraryTest, AChangeIsAnnouncedEvenWhenTheSearchAfterTheImportFails) {
    quietWatch();
    createLoaded();
    chooseLibrary();
    plugins->emitted.clear();
    rename(u"Notes/alpha.md"_qs, u"Alpha two"_qs);
    // Makes the step after the import fail: the engine already holds the new entry when the search
    // reports its error.
    engine->fail(u"search"_qs, u"The index is gone."_qs);
    model->library().rescan(LibraryRescanReason::manual());
    idle();
    EXPECT_EQ(model->statusText(), u"Import failed: The index is gone."_qs);
    EXPECT_EQ(origins(), QStringList{u"user"_qs})
        << "the change is indexed, and no later rescan would find it new";
    model->library().rescan(LibraryRescanReason::manual());
    idle();
    // Still one event after the second rescan, because the first one had already indexed and
    // announced the rename.
    EXPECT_EQ(origins(), QStringList{u"user"_qs});
}

TEST_F(AppModelLibraryTest, AnEditMadeDuringAnImportIsStillSeenAsNew) {
    quietWatch();
    createLoaded();
    chooseLibrary();
    gatedIO->hold();
    model->library().rescan(LibraryRescanReason::manual());
    waitForHeldImport(); // the import has read the files
    rename(u"Notes/alpha.md"_qs, u"Alpha edited during the import"_qs);
    gatedIO->letGo();
    idle();
    // Confirms the setup: the held import carries the old name. The watch is quiet, so nothing
    // else could have brought the edit in.
    ASSERT_FALSE(engineHolds(u"Alpha edited during the import"_qs));
    EXPECT_NE(model->library().lastFingerprint(), libraryFingerprint(library))
        << "the fingerprint of what was imported must not include the edit, or no walk would see it";
}

TEST_F(AppModelLibraryTest, AnEditMadeDuringAnImportIsImportedAfterIt) {
    createLoaded();
    chooseLibrary();
    gatedIO->hold();
    model->library().rescan(LibraryRescanReason::manual());
    waitForHeldImport();
    rename(u"Notes/alpha.md"_qs, u"Alpha edited during the import"_qs);
    gatedIO->letGo();
    // The watch is left running here and has to notice by itself that the files differ from the
    // stored fingerprint, so the wait has an explicit, generous limit.
    ASSERT_TRUE(waitUntil([&] { return engineHolds(u"Alpha edited during the import"_qs); }, 3000));
    idle();
    EXPECT_EQ(model->library().lastFingerprint(), libraryFingerprint(library));
}

TEST_F(AppModelLibraryTest, TheWatchRescansAChangedLibrary) {
    createLoaded();
    chooseLibrary();
    plugins->emitted.clear();
    rename(u"Notes/beta.md"_qs, u"Beta renamed"_qs);
    ASSERT_TRUE(waitUntil([&] { return engineHolds(u"Beta renamed"_qs); }, 3000));
    idle();
    // No request came from the test, so the event must carry the watch's origin.
    EXPECT_EQ(origins(), QStringList{u"filesystem"_qs});
}

// ---- Clearing the index -------------------------------------------------------------------------

TEST_F(AppModelLibraryTest, ClearingWithoutReimportEmptiesTheIndexUntilAFileChanges) {
    createLoaded();
    chooseLibrary();
    model->library().clearIndex(false);
    idle();
    EXPECT_TRUE(engine->items().empty());
    EXPECT_EQ(model->library().itemCount(), 0);
    EXPECT_EQ(model->library().importSummary(), ImportSummary());
    EXPECT_TRUE(model->search().filterSuggestions().empty());
    EXPECT_TRUE(model->search().results().empty());
    EXPECT_EQ(model->statusText(), u"Index cleared \u2014 rescan to re-import"_qs);
    // Time for the watch to walk the folder. Clearing empties the index but must not make the
    // unchanged files look new, or the index would fill again behind the user's back.
    spin(250);
    EXPECT_EQ(gatedIO->imports(), 1) << "the watch does not re-import an unchanged library";
    rename(u"Notes/beta.md"_qs, u"Beta back"_qs);
    ASSERT_TRUE(waitUntil([&] { return engineHolds(u"Beta back"_qs); }, 3000));
}

TEST_F(AppModelLibraryTest, ClearingWithReimportImportsAgain) {
    quietWatch();
    createLoaded();
    chooseLibrary();
    model->library().clearIndex(true);
    idle();
    // Clearing shows up in the engine as a replacement of everything by 0 items, once, followed by
    // the second import.
    EXPECT_EQ(engine->callCount(u"replaceAll:0"_qs), 1);
    EXPECT_EQ(gatedIO->imports(), 2);
    EXPECT_EQ(model->library().itemCount(), 2);
    EXPECT_EQ(model->statusText(), u"Indexed 2 items"_qs);
}

TEST_F(AppModelLibraryTest, ClearingWithoutALibraryKeepsTheStatusOnReimport) {
    // The engine starts with one item although no folder is chosen, so there is something to clear
    // and nothing to import again.
    engine->setItems({makeItem(u"old"_qs)});
    createLoaded();
    model->library().clearIndex(true);
    idle();
    EXPECT_EQ(model->library().itemCount(), 0);
    // With no library to import from, the request to reimport leaves the old text in place. The
    // plain clear below does set a status, without the hint to rescan.
    EXPECT_EQ(model->statusText(), u"Indexed 1 item"_qs);
    model->library().clearIndex(false);
    idle();
    EXPECT_EQ(model->statusText(), u"Index cleared"_qs);
}

TEST_F(AppModelLibraryTest, AClearAskedForDuringAnImportWaitsForIt) {
    quietWatch();
    createLoaded();
    chooseLibrary();
    gatedIO->hold();
    model->library().rescan(LibraryRescanReason::manual());
    waitForHeldImport();
    model->library().clearIndex(false);
    // Lets the clear get as far as it can while the import is held. If it did not wait, the import
    // would finish later and put its 2 items back.
    spin(20);
    gatedIO->letGo();
    idle();
    EXPECT_TRUE(engine->items().empty()) << "the import must not refill a cleared index";
    EXPECT_EQ(model->library().itemCount(), 0);
    EXPECT_EQ(model->statusText(), u"Index cleared \u2014 rescan to re-import"_qs);
}

TEST_F(AppModelLibraryTest, ARescanAskedForDuringAClearRunsAfterIt) {
    quietWatch();
    createLoaded();
    chooseLibrary();
    engine->holdSearches(true);
    model->library().clearIndex(false);
    ASSERT_TRUE(waitUntil([&] { return engine->heldSearchCount() == 1; })); // the clear's search
    model->library().rescan(LibraryRescanReason::manual());
    spin(20);
    // The rescan is still waiting: the count stays at the import from choosing the folder until
    // the clear's search is released.
    EXPECT_EQ(gatedIO->imports(), 1);
    engine->releaseAll();
    idle();
    EXPECT_EQ(gatedIO->imports(), 2);
    EXPECT_EQ(model->library().itemCount(), 2);
    EXPECT_EQ(model->statusText(), u"Indexed 2 items"_qs);
}

} // namespace
