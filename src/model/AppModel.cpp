/*
 * Puts the application's model together, runs its initial load, and opens and closes its windows.
 * create() opens the store first, then the constructor builds the pieces and connects them, and
 * start() sets off the load, the shortcut and the hook for plugin writes. The load is a coroutine
 * that hands the index build to the library pool and shows results as early as it can. The pieces
 * report back by signals that end in one status line. Closing the panel and finishing a rescan
 * share one timer, which gives freed memory back to the system.
 */
#include "model/AppModel.h"

#include "core/Error.h"
#include "core/ProcessMemory.h"
#include "core/plugins/LocalPluginRunner.h"
#include "core/search/NativeSearchStore.h"
#include "model/AppPaths.h"
#include "model/StatusTexts.h"

#include <QDir>
#include <QMetaObject>
#include <QPointer>

#include <stdexcept>
#include <utility>

namespace tavrine {

AppModel::Creation AppModel::create(AppModelOptions options, AppServices services) {
    if (!services.clipboard || !services.choosers || !services.windows)
        throw std::invalid_argument("AppModel needs a clipboard, choosers and windows");
    if (options.registerShortcuts && !services.shortcuts)
        throw std::invalid_argument("AppModel needs a shortcut registry to register its shortcut");
    OpenedStore store;
    // Only a failure to open the store becomes an error text. A missing service, or an exception
    // from the constructor or start(), reaches the caller.
    try {
        store = openStore(options);
    } catch (const std::exception& error) {
        return {nullptr, status::describe(error)};
    }
    // The constructor is private, out of reach of make_unique.
    std::unique_ptr<AppModel> model(new AppModel(std::move(options), std::move(services), std::move(store)));
    model->start();
    return {std::move(model), QString()};
}

AppModel::AppModel(AppModelOptions options, AppServices services, OpenedStore store)
    : store_(std::move(store.store))
    , windows_(std::move(services.windows))
    , options_(std::move(options))
    , reloadStoreOnLoad_(store.reloadOnLoad)
    , statusText_(status::noImportDirectory) {
    std::shared_ptr<QSettings> settings =
        services.settings ? std::move(services.settings) : paths::openStandardSettings();
    std::shared_ptr<Clock> clock =
        services.clock ? std::move(services.clock) : std::make_shared<SystemClock>();
    // An option of 0 or less still gives one thread.
    searchPool_.setMaxThreadCount(std::max(1, options_.searchThreads));
    libraryPool_.setMaxThreadCount(std::max(1, options_.libraryThreads));
    const async::Workers workers{searchPool_, libraryPool_, tasks_};

    appearance_ = std::make_unique<AppearanceModel>(settings);
    shell_ = std::make_unique<ShellSettings>(std::move(services.shortcuts),
                                             services.launchAtLogin ? std::move(services.launchAtLogin)
                                                                    : std::make_shared<LaunchAtLogin>());

    std::shared_ptr<QSettings> engineSwitch =
        options_.pluginEngineUserDefaults ? options_.pluginEngineUserDefaults : settings;
    // Without the option and without a saved value the engine starts switched off.
    const bool engineEnabled = options_.pluginEngineEnabled.value_or(
        engineSwitch->value(PluginsModel::pluginEngineEnabledKey, false).toBool());
    const QString pluginRoot = options_.pluginRootURL.value_or(defaultPluginRootURL());
    LocalPluginRunner::Programs runPrograms;
    if (options_.pluginRunGuard)
        runPrograms.guard = *options_.pluginRunGuard;
    // The manager opens the job ledger and marks the jobs an earlier process left open as interrupted.
    std::unique_ptr<PluginManager> manager =
        services.pluginManagerFactory
            ? services.pluginManagerFactory(pluginRoot, engineEnabled)
            : std::make_unique<PluginManager>(pluginRoot, engineEnabled,
                                              std::make_shared<LocalPluginRunner>(runPrograms), clock);
    // Both functions read library_ when called, because it is created further down and itself
    // needs plugins_. Neither may be called before then.
    PluginsModel::Library library{
        [this] { return library_->importRootURL(); },
        [this] { return library_->lastFingerprint(); },
    };
    plugins_ =
        std::make_unique<PluginsModel>(std::move(manager), std::move(engineSwitch), clock, services.choosers,
                                       std::move(library), options_.automationPeriod);

    search_ = std::make_unique<SearchSession>(store_, std::move(services.clipboard), workers,
                                              options_.searchDebounce);
    // Comes after the search and the plugins, which it takes by reference. The choosers and the
    // settings can be moved from here only because the pieces above have taken their copies.
    library_ = std::make_unique<LibraryModel>(
        LibraryModel::Services{
            store_, services.library ? std::move(services.library) : std::make_shared<MarkdownLibraryIO>(),
            std::move(services.choosers), std::move(settings), *search_, *plugins_},
        workers, options_.watch);

    connect(search_.get(), &SearchSession::statusReported, this, &AppModel::setStatusText);
    connect(library_.get(), &LibraryModel::statusReported, this, &AppModel::setStatusText);
    connect(shell_.get(), &ShellSettings::statusReported, this, &AppModel::setStatusText);
    connect(library_.get(), &LibraryModel::importRootURLChanged, plugins_.get(),
            &PluginsModel::libraryRootChanged);
    connect(search_.get(), &SearchSession::creatorIsOpenChanged, this, [this] {
        if (search_->creatorIsOpen())
            library_->startCreatorSession();
    });

    // Searches free what they ranked with among the index's blocks; the allocator keeps those pages
    // until asked. Only while the panel is away, so that no search waits on the heap walk.
    releaseMemory_.setSingleShot(true);
    releaseMemory_.setInterval(options_.releaseMemoryAfterHiding);
    connect(&releaseMemory_, &QTimer::timeout, this, [this] {
        // The heap walk runs on the library pool, which keeps it off the main thread.
        if (!windows_->isSearchPanelVisible())
            libraryPool_.start([] { ProcessMemory::releaseFreed(); });
    });
    // Changed files imported while the panel is away leave what the index they replaced held: given
    // back too, or a library edited all day would keep the process at its largest until the next hide.
    connect(library_.get(), &LibraryModel::isRescanningChanged, this, [this] {
        // Starting a running timer begins its wait anew: with the default 3 s, a rescan that ends
        // 2 s after the panel was hidden puts the release at 5 s.
        if (!library_->isRescanning() && !windows_->isSearchPanelVisible())
            releaseMemory_.start();
    });
    // Follows the connections, so that any signal the restore sends finds its receivers, and
    // precedes start(), whose load asks for the library folder.
    if (store.restoreLibrary)
        library_->restoreFromBookmark();
}

// Members go in reverse order of declaration: the pools outlive the pieces and wait for work still
// running on them, and the store goes after both.
AppModel::~AppModel() = default;

QString AppModel::defaultPluginRootURL() {
    return paths::defaultPluginRoot();
}

AppModel::OpenedStore AppModel::openStore(const AppModelOptions& options) {
    // A store handed in is the caller's: the saved library folder is not restored for it.
    if (options.store)
        return {options.store, true, false};
    const QString folder = paths::dataFolder();
    if (folder.isEmpty())
        throw IoError(u"The system names no folder for application data."_qs);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw IoError(u"Could not create the folder "_qs + folder + u"."_qs);
    // Opening the database is quick; building the index from it is not, and waits for the initial
    // load, off the main thread, so that the panel can show at once.
    const bool loadIndexLater = options.loadOnStart;
    // Without an initial load nothing would build a deferred index later, so it is then asked for
    // at once.
    auto store = std::make_shared<NativeSearchStore>(
        paths::standardDatabasePath(),
        loadIndexLater ? NativeSearchStore::IndexLoading::deferred : NativeSearchStore::IndexLoading::now);
    return {std::move(store), loadIndexLater, true};
}

void AppModel::start() {
    if (options_.loadOnStart) {
        // The flag is set for any store handed in, so the type is checked as well: the load can
        // rebuild only a NativeSearchStore. The hold must be set before the load runs, which reads
        // it to decide whether to rebuild.
        search_->holdSearchesForTheIndex(reloadStoreOnLoad_ &&
                                         std::dynamic_pointer_cast<NativeSearchStore>(store_) != nullptr);
        run(loadInitialState());
    }
    if (options_.registerShortcuts)
        shell_->registerShortcut([this] { showSearch(); });
    plugins_->pluginManager().setLibraryWriteHook(
        [library = QPointer<LibraryModel>(library_.get())](
            const InstalledPlugin& plugin, const PluginRunContext& context, const PluginRunRecord& record) {
            if (!library)
                return;
            // A run that no event set off counts as depth 0, so its rescan gets depth 1; a run set
            // off by an event of depth 2 leads to a rescan of depth 3.
            const qint64 depth = context.event ? context.event->causalDepth : 0;
            const LibraryRescanReason reason =
                LibraryRescanReason::plugin({plugin.id()}, {record.id}, depth + 1);
            // Queued, so the rescan runs in the library's thread from its event loop and not
            // inside the hook's call.
            QMetaObject::invokeMethod(
                library.data(),
                [library, reason] {
                    if (library)
                        library->rescan(reason);
                },
                Qt::QueuedConnection);
        });
}

async::Task<> AppModel::loadInitialState() {
    try {
        if (search_->isHeldForTheIndex()) {
            // Not null here, as start() holds searches only for a store of this type.
            auto native = std::dynamic_pointer_cast<NativeSearchStore>(store_);
            // Runs as a task of its own, not awaited, so the rebuild below does not wait for it.
            run(search_->showResultsBeforeTheIndex(native));
            // The lambda holds its own share of the store, which keeps it alive for as long as the
            // pool works on it.
            auto rebuild = async::onPool(&libraryPool_, this, [native] { native->rebuildFromMetadata(); });
            co_await rebuild;
            search_->holdSearchesForTheIndex(false);
        }
        auto counting = library_->countEntries();
        co_await counting;
        auto first = search_->loadFirstResults();
        co_await first;
    } catch (const std::exception& error) {
        // A failure before the first results are in ends the load without suggestions, rescan or
        // watch. A search still held for the index is let go, since the line that lifts the hold
        // may not have been reached.
        search_->releaseHeldSearch();
        setStatusText(status::searchFailed(status::describe(error)));
        plugins_->startPluginAutomations(true);
        co_return;
    }
    // The suggestions read every entry, which takes a while in a large library: the first results come
    // first.
    auto suggestions = search_->refreshFilterSuggestions();
    co_await suggestions;
    // Without a library folder there is nothing to rescan or watch. The watch starts once the
    // initial rescan has ended.
    if (library_->importRootURL()) {
        auto rescan = library_->performRescan(LibraryRescanReason::initial());
        co_await rescan;
        library_->startWatching();
    }
    plugins_->startPluginAutomations(true);
}

// Windows.

void AppModel::showSearch() {
    search_->closeOverlays();
    search_->focusSearchField();
    releaseMemory_.stop();
    // Asked before the panel is presented, when a hidden panel can still be told from an open one.
    // An open panel keeps its query.
    if (!windows_->isSearchPanelVisible())
        search_->updateQuery(QString());
    windows_->presentSearchPanel();
}

void AppModel::closeSearchPanel() {
    search_->closeOverlays();
    windows_->hideSearchPanel();
    releaseMemory_.start();
}

void AppModel::showSettings() {
    windows_->showSettingsWindow();
}

void AppModel::setStatusText(const QString& text) {
    // A repeated text sends no signal, so the views are not refreshed for nothing.
    if (statusText_ == text)
        return;
    statusText_ = text;
    emit statusTextChanged();
}

} // namespace tavrine
