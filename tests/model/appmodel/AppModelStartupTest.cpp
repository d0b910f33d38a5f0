// Start-up: defaults, the database and plugin folders, the saved library folder, the initial load and the
// plugin engine's switch.

#include "ModelTestSupport.h"

#include "core/search/NativeSearchStore.h"
#include "model/AppPaths.h"
#include "model/StatusTexts.h"
#include "support/TableRows.h"

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// Starts an AppModel inside a test home folder and checks the state it settles in. Options,
// settings, services and the contents of `engine` have to be set up first, because the model takes
// them in as it is made. After useOwnStore() the model opens a database below the DataHome;
// otherwise it works on a store handed in, by default one whose entries, failures and held
// searches the test drives through `engine`. createLoaded() serves tests that look at the finished
// start, create() those that act while the load is still running.
class AppModelStartupTest : public ModelTest {
protected:
    AppModelStartupTest()
        : data(home.filePath(u"data"_qs)) {}

    // The model opens its own database under the data home.
    void useOwnStore() { options.store = nullptr; }
    // Stores the folder as encoded file name bytes under the key from which a start restores its
    // library. It has an effect only on a model made afterwards, and only on one that opens its
    // own store.
    void rememberLibrary(const QString& folder) {
        settings->setValue(u"tavrine.importRootBookmark"_qs, QFile::encodeName(folder));
    }

    // While this object lives, the standard data paths resolve below home/data. It is a member, so
    // it is built after the ModelTest base, whose `home` its constructor argument needs.
    DataHome data;
};

TEST_F(AppModelStartupTest, AFreshStartHasItsDefaultsAndOpensItsDatabase) {
    useOwnStore();
    createLoaded();
    EXPECT_EQ(model->statusText(), u"No import directory selected"_qs);
    EXPECT_EQ(model->library().itemCount(), 0);
    EXPECT_TRUE(model->search().results().empty());
    EXPECT_EQ(model->shell().shortcutDescription(), u"Not set"_qs);
    EXPECT_FALSE(model->library().importRootURL());
    EXPECT_FALSE(model->search().isSearching());
    EXPECT_FALSE(model->library().isRescanning());
    EXPECT_FALSE(model->search().lastSearchDurationMilliseconds());
    EXPECT_EQ(model->search().query(), QString());
    EXPECT_EQ(model->library().watch().mode(), LibraryWatch::Mode::stopped);
    EXPECT_TRUE(QFile::exists(home.filePath(u"data/tavrine/tavrine.sqlite"_qs)));
    EXPECT_EQ(pluginRoot, home.filePath(u"data/tavrine/Plugins"_qs));
    EXPECT_TRUE(QFile::exists(pluginRoot + u"/automation-jobs.sqlite"_qs))
        << "the plugin engine opened its ledger";
    EXPECT_TRUE(plugins->hook) << "plugin writes reach the model";
}

TEST_F(AppModelStartupTest, TheStandardPathsLieUnderTheXdgHomes) {
    EXPECT_EQ(paths::standardDatabasePath(), home.filePath(u"data/tavrine/tavrine.sqlite"_qs));
    EXPECT_EQ(AppModel::defaultPluginRootURL(), home.filePath(u"data/tavrine/Plugins"_qs));
    EXPECT_EQ(paths::standardSettingsPath(),
              QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + u"/tavrine/tavrine.conf"_qs);
}

TEST_F(AppModelStartupTest, ADatabaseThatCannotBeOpenedStopsTheStart) {
    // Only the file's existence counts. A regular file cannot have anything below it, so
    // blocked/tavrine/tavrine.sqlite cannot be created, whatever rights the test runs with.
    QFile blocker(home.filePath(u"blocked"_qs));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const DataHome unusable(home.filePath(u"blocked"_qs)); // a file where the data folder should be
    useOwnStore();
    // The model is created directly because the failure itself is wanted: a database that cannot
    // be opened comes back as a Creation without a model and with an error text, not as an
    // exception.
    const AppModel::Creation creation = AppModel::create(options, services());
    EXPECT_FALSE(creation.model);
    EXPECT_FALSE(creation.error.isEmpty());
    EXPECT_TRUE(status::unableToStart(creation.error).startsWith(u"Unable to start tavrine: "_qs));
}

TEST_F(AppModelStartupTest, TheSavedLibraryIsRestoredAndImportedWithoutAnAnnouncement) {
    writeEntry(library, u"a.md"_qs, u"A"_qs);
    rememberLibrary(library);
    // With the engine on, the empty `emitted` list below cannot be put down to the switch being
    // off.
    options.pluginEngineEnabled = true;
    useOwnStore();
    createLoaded();
    EXPECT_EQ(model->library().importRootURL(), library);
    EXPECT_EQ(gatedIO->imports(), 1);
    EXPECT_EQ(model->statusText(), u"Indexed 1 item"_qs);
    EXPECT_TRUE(plugins->emitted.empty()) << "the first import after launch announces nothing";
    // Which way the folder is watched is left open here; it only has to be watched.
    EXPECT_NE(model->library().watch().mode(), LibraryWatch::Mode::stopped);
}

TEST_F(AppModelStartupTest, AStoreHandedInIgnoresTheSavedLibrary) {
    // The same key as in the restoring test, but options.store stays as the fixture set it, and
    // then the saved folder is neither taken as the root nor imported.
    rememberLibrary(library);
    createLoaded();
    EXPECT_FALSE(model->library().importRootURL());
    EXPECT_EQ(gatedIO->imports(), 0);
}

TEST_F(AppModelStartupTest, ASavedLibraryThatIsGoneIsForgottenQuietly) {
    // The folder was never created, so the start finds a saved path with nothing behind it and
    // ends in the same state and status as a first start, without an error.
    rememberLibrary(home.filePath(u"deleted"_qs));
    useOwnStore();
    createLoaded();
    EXPECT_FALSE(model->library().importRootURL());
    EXPECT_EQ(model->statusText(), u"No import directory selected"_qs);
    EXPECT_EQ(model->library().watch().mode(), LibraryWatch::Mode::stopped);
}

// `status` points to a string literal, which lasts as long as the program, so copies of a case can
// share the pointer.
struct CountCase {
    int items;
    const char16_t* status;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay in the
// namespace of the type it prints.
void PrintTo(const CountCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "items", c.items);
}

class StoredEntriesTest : public AppModelStartupTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(StoredEntriesTest, EntriesFromAnEarlierRunAreCountedAndShown) {
    std::vector<TavrineItem> items;
    for (int i = 0; i < GetParam().items; ++i)
        items.push_back(makeItem(u"entry "_qs + QString::number(i)));
    engine->setItems(items);
    createLoaded();
    EXPECT_EQ(model->library().itemCount(), GetParam().items);
    EXPECT_EQ(model->statusText(), QString::fromUtf16(GetParam().status));
    // The list shown at start is capped at 20 while the count is not: 0 entries show 0, 1 shows 1,
    // and 240 show 20 with an itemCount() of 240.
    EXPECT_EQ(model->search().results().size(),
              std::min<std::size_t>(20, static_cast<std::size_t>(GetParam().items)));
    EXPECT_EQ(model->search().resultsQuery(), QString());
    // Filling the list at start is not timed as a search, even when it brings results.
    EXPECT_FALSE(model->search().lastSearchDurationMilliseconds());
}

INSTANTIATE_TEST_SUITE_P(Counts, StoredEntriesTest,
                         ::testing::Values(CountCase{0, u"No import directory selected"},
                                           CountCase{1, u"Indexed 1 item"},
                                           CountCase{240, u"Indexed 240 items"}));

TEST_F(AppModelStartupTest, AFailedInitialLoadIsReported) {
    // Only the store's count is made to fail. The model is still created; the error reaches the
    // user through the status line, behind the prefix for failed searches.
    engine->fail(u"count"_qs, u"The database is damaged."_qs);
    createLoaded();
    EXPECT_EQ(model->statusText(), u"Search failed: The database is damaged."_qs);
    EXPECT_TRUE(model->search().results().empty());
}

TEST_F(AppModelStartupTest, AHandedInNativeStoreIsReloadedFromItsDatabase) {
    auto store = NativeSearchStore::inMemory();
    // The entry is in the store's database before the model gets the store, so a count of 1 shows
    // that the load also runs for a store handed in.
    store->replaceAll({makeItem(u"stored"_qs)});
    options.store = store;
    createLoaded();
    EXPECT_EQ(model->library().itemCount(), 1);
    EXPECT_EQ(model->search().results().size(), 1u);
}

// The database's entries are indexed after the model is made, off the main thread; whatever is typed
// meanwhile waits for the index instead of being answered from an empty one.
TEST_F(AppModelStartupTest, AQueryTypedWhileTheIndexLoadsIsAnsweredFromTheWholeLibrary) {
    std::vector<TavrineItem> items;
    for (int i = 0; i < 3000; ++i)
        items.push_back(makeItem(u"entry "_qs + QString::number(i)));
    {
        // The folder has to exist before the store can create its file in it. The store is a
        // temporary that is gone at the end of its statement, so it is closed before the model
        // opens the same file.
        QDir().mkpath(QFileInfo(paths::standardDatabasePath()).absolutePath());
        NativeSearchStore(paths::standardDatabasePath()).replaceAll(items);
    }
    useOwnStore();
    options.searchDebounce = std::chrono::milliseconds(0);
    // Not createLoaded(), which would wait for the index. The query below is sent without an
    // idle() in between, and with a debounce of 0 it is not held back by the timer either.
    create();
    std::vector<std::pair<QString, std::size_t>> published;
    QObject::connect(&model->search(), &SearchSession::resultsChanged, [&] {
        published.emplace_back(model->search().resultsQuery(), model->search().results().size());
    });
    model->showSearch();
    model->search().updateQuery(u"entry 2999"_qs);
    EXPECT_TRUE(model->search().isSearching()) << "the panel shows that the answer is coming";
    idle();
    EXPECT_EQ(model->library().itemCount(), 3000);
    ASSERT_FALSE(model->search().visibleResults().empty());
    // This is the last of the 3000 names, so an index filled only in part could miss it.
    EXPECT_EQ(model->search().visibleResults().front().item.name, u"entry 2999"_qs);
    EXPECT_FALSE(model->search().isSearching());
    for (const auto& [query, count] : published)
        EXPECT_GT(count, 0u) << "an answer for \"" << query.toStdString() << "\" came from an empty index";
}

// Meanwhile the empty query is answered from the database; that list must be the one the index gives.
TEST_F(AppModelStartupTest, TheEmptyQuerysResultsShownWhileTheIndexLoadsAreItsAnswer) {
    std::vector<TavrineItem> items;
    // Every third entry is named "Entry", which gives 1000 equal names. As 7 and 3000 share no
    // factor, (i * 7) % 3000 yields each id once but out of file order: i = 1 gives id-0007, while
    // i = 429 gives 3003 % 3000 = 3, so id-0003.
    for (int i = 0; i < 3000; ++i) {
        // Many equal names, told apart by ids that do not follow the files' order.
        items.push_back(makeItem(i % 3 == 0 ? u"Entry"_qs : u"entry "_qs + QString::number(i % 97),
                                 u"id-%1"_qs.arg((i * 7) % 3000, 4, 10, QChar(u'0'))));
        items.back().sourcePath = u"/library/%1.md"_qs.arg(i);
    }
    {
        QDir().mkpath(QFileInfo(paths::standardDatabasePath()).absolutePath());
        NativeSearchStore stored(paths::standardDatabasePath());
        stored.replaceAll(items);
        // Item 5 is copied twice, items 700 and 2999 once, and the rest not at all. The list
        // therefore depends on the copy counts first and on the order among equals for the
        // remaining places.
        for (const std::size_t copied : {5u, 5u, 700u, 2999u})
            stored.recordCopy(items[copied].id);
    }
    useOwnStore();
    create();
    std::vector<QStringList> published;
    QObject::connect(&model->search(), &SearchSession::resultsChanged, [&] {
        if (model->search().resultsQuery().isEmpty()) {
            QStringList ids;
            for (const SearchResult& result : model->search().results())
                ids.append(result.id);
            published.push_back(ids);
        }
    });
    model->showSearch();
    idle();
    EXPECT_FALSE(model->search().isSearching());
    ASSERT_FALSE(published.empty());
    // After idle() the last list published is taken as the index's answer. Each earlier one must
    // hold the same ids in the same order, so that the list does not jump when the index takes
    // over.
    const QStringList final = published.back();
    EXPECT_EQ(final.size(), 20);
    EXPECT_EQ(final.front(), items[5].id) << "copied twice";
    for (const QStringList& ids : published)
        EXPECT_EQ(ids, final);
}

// An empty `argument` leaves the option unset, and an empty `stored` means that the key is missing
// from the settings. With both empty the engine is off.
struct SwitchCase {
    std::optional<bool> argument;
    std::optional<bool> stored;
    bool engineEnabled;
};

void PrintTo(const SwitchCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "argument", c.argument, "stored", c.stored);
}

class EngineSwitchTest : public AppModelStartupTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(EngineSwitchTest, TheArgumentWinsOverTheStoredSwitch) {
    const SwitchCase& c = GetParam();
    // A settings file of its own, apart from the fixture's `settings`, so that the checks below
    // can tell which of the two the switch is read from and whether a start writes to either.
    auto switches = std::make_shared<QSettings>(home.filePath(u"switches.conf"_qs), QSettings::IniFormat);
    if (c.stored)
        switches->setValue(u"tavrine.plugins.engineEnabled"_qs, *c.stored);
    options.pluginEngineUserDefaults = switches;
    options.pluginEngineEnabled = c.argument;
    createLoaded();
    EXPECT_EQ(plugins->engineEnabled(), c.engineEnabled);
    // A start only reads the switch. With argument false and stored true the engine is off, yet
    // the stored value is still true afterwards; a missing key stays missing.
    EXPECT_EQ(switches->contains(u"tavrine.plugins.engineEnabled"_qs), c.stored.has_value());
    if (c.stored) {
        EXPECT_EQ(switches->value(u"tavrine.plugins.engineEnabled"_qs).toBool(), *c.stored);
    }
    EXPECT_FALSE(settings->contains(u"tavrine.plugins.engineEnabled"_qs));
}

INSTANTIATE_TEST_SUITE_P(Switches, EngineSwitchTest,
                         ::testing::Values(SwitchCase{false, true, false}, SwitchCase{true, false, true},
                                           SwitchCase{std::nullopt, true, true},
                                           SwitchCase{std::nullopt, std::nullopt, false}));

TEST_F(AppModelStartupTest, WithoutAFactoryThePluginEngineIsTheRealOne) {
    AppServices given = services();
    given.pluginManagerFactory = nullptr;
    options.pluginEngineEnabled = true;
    options.pluginRootURL = home.filePath(u"plugins"_qs);
    AppModel::Creation creation = AppModel::create(options, given);
    ASSERT_TRUE(creation.model);
    model = std::move(creation.model);
    PluginManager& manager = model->plugins().pluginManager();
    // A cast of a pointer gives nullptr when the type does not match, where a cast of a reference
    // would throw.
    EXPECT_EQ(dynamic_cast<RecordingPluginManager*>(&manager), nullptr);
    EXPECT_TRUE(manager.engineEnabled());
    EXPECT_EQ(manager.rootPath(), home.filePath(u"plugins"_qs));
    EXPECT_TRUE(manager.hasJobLedger());
}

TEST_F(AppModelStartupTest, RequiredServicesMustBeGiven) {
    AppServices given = services();
    given.windows = nullptr;
    EXPECT_THROW(AppModel::create(options, given), std::invalid_argument);
    // services() supplies the windows again, so this second throw comes from asking for shortcuts
    // alone.
    options.registerShortcuts = true;
    EXPECT_THROW(AppModel::create(options, services()), std::invalid_argument);
}

TEST_F(AppModelStartupTest, NoLoadRunsWhenItIsNotAskedFor) {
    options.loadOnStart = false;
    engine->setItems({makeItem(u"a"_qs)});
    createLoaded();
    EXPECT_EQ(model->library().itemCount(), 0);
    // Not even the count is asked for: without the load the store is left alone, although it holds
    // an entry.
    EXPECT_TRUE(engine->calls().isEmpty());
}

TEST_F(AppModelStartupTest, AModelGoneWhileItsWorkRunsIsNotResumed) {
    engine->holdSearches(true);
    // create() is needed here, since createLoaded() would wait for the search that is being held.
    create();
    ASSERT_TRUE(waitUntil([&] { return engine->heldSearchCount() == 1; }));
    QPointer<AppModel> watched(model.get());
    // The order matters: the answer is released first, the model is destroyed without a turn of
    // the event loop in between, and only spin() delivers what was queued. The QPointer turns null
    // when the model is destroyed.
    engine->releaseAll(); // the answer is queued for a model about to go
    model.reset();
    spin(50);
    EXPECT_FALSE(watched);
}

} // namespace

namespace {

// The footer tells of the import under way, not of a library that is chosen already.
TEST_F(AppModelStartupTest, WhileTheFirstImportRunsTheStatusSaysItIsImporting) {
    writeEntry(library, u"Notes/alpha.md"_qs, u"Alpha"_qs);
    rememberLibrary(library);
    useOwnStore();
    // The hold is set before the model exists, so the import cannot finish before the status is
    // read. It has to be let go before idle(), which waits for the work to end.
    gatedIO->hold();
    create();
    ASSERT_TRUE(waitUntil([&] { return gatedIO->heldImports() == 1; }));
    EXPECT_TRUE(model->library().isRescanning());
    EXPECT_EQ(model->statusText(), status::importing);
    gatedIO->letGo();
    idle();
    EXPECT_EQ(model->statusText(), u"Indexed 1 item"_qs);
}

} // namespace
