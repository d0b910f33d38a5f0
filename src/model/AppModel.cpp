#include "model/AppModel.h"

#include "core/Error.h"
#include "core/ProcessMemory.h"
#include "core/appearance/AppearanceSettingsStore.h"
#include "core/appearance/IdentityBadgeSettingsStore.h"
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
    std::shared_ptr<SearchEngine> store = options.store;
    std::unique_ptr<AppModel> model(new AppModel(std::move(options), std::move(services)));
    try {
        model->openStore(std::move(store));
    } catch (const std::exception& error) {
        return {nullptr, status::describe(error)};
    }
    model->start();
    return {std::move(model), QString()};
}

AppModel::AppModel(AppModelOptions options, AppServices services)
    : settings_(services.settings ? std::move(services.settings) : paths::openStandardSettings())
    , pluginEngineUserDefaults_(options.pluginEngineUserDefaults ? options.pluginEngineUserDefaults
                                                                 : settings_)
    , library_(services.library ? std::move(services.library) : std::make_shared<MarkdownLibraryIO>())
    , clipboard_(std::move(services.clipboard))
    , choosers_(std::move(services.choosers))
    , windows_(std::move(services.windows))
    , shortcuts_(std::move(services.shortcuts))
    , clock_(services.clock ? std::move(services.clock) : std::make_shared<SystemClock>())
    , launchAtLoginEntry_(services.launchAtLogin ? std::move(services.launchAtLogin)
                                                 : std::make_shared<LaunchAtLogin>())
    , bookmarkStore_(DirectoryBookmarkStore::importRootKey, settings_)
    , options_(std::move(options))
    , statusText_(status::noImportDirectory)
    , shortcutDescription_(status::shortcutNotSet)
    , themePreset_(AppearanceSettingsStore::selectedTheme(*settings_))
    , fontPreset_(AppearanceSettingsStore::selectedFont(*settings_))
    , badgePreset_(AppearanceSettingsStore::selectedBadgePreset(*settings_))
    , identityBadges_(IdentityBadgeSettingsStore::load(*settings_)) {
    checkIdentityBadges();
    launchAtLogin_ = launchAtLoginEntry_->isRegistered();
    searchPool_.setMaxThreadCount(std::max(1, options_.searchThreads));
    libraryPool_.setMaxThreadCount(std::max(1, options_.libraryThreads));

    const bool engineEnabled = options_.pluginEngineEnabled.value_or(
        pluginEngineUserDefaults_->value(pluginEngineEnabledKey, false).toBool());
    const QString pluginRoot = options_.pluginRootURL.value_or(defaultPluginRootURL());
    // The manager opens the job ledger and marks the jobs an earlier process left open as interrupted.
    pluginManager_ = services.pluginManagerFactory
                         ? services.pluginManagerFactory(pluginRoot, engineEnabled)
                         : std::make_unique<PluginManager>(pluginRoot, engineEnabled,
                                                           std::make_shared<LocalPluginRunner>(), clock_);
    automationLoop_.setInterval(options_.automationPeriod);
    connect(&automationLoop_, &QTimer::timeout, this, [this] { processDueAutomations(); });
    // Searches free what they ranked with among the index's blocks; the allocator keeps those pages
    // until asked. Only while the panel is away, so that no search waits on the heap walk.
    releaseMemory_.setSingleShot(true);
    releaseMemory_.setInterval(options_.releaseMemoryAfterHiding);
    connect(&releaseMemory_, &QTimer::timeout, this, [this] {
        if (!windows_->isSearchPanelVisible())
            libraryPool_.start([] { ProcessMemory::releaseFreed(); });
    });

    watch_ = new LibraryWatch(
        &libraryPool_, options_.watch, [this](const LibraryWalk& walk) { return onLibraryWalked(walk); },
        this);
}

AppModel::~AppModel() {
    automationLoop_.stop();
    watch_->stop();
}

QString AppModel::defaultPluginRootURL() {
    return paths::defaultPluginRoot();
}

void AppModel::openStore(std::shared_ptr<SearchEngine> store) {
    if (store) {
        // A store handed in is the caller's: the saved library folder is not restored for it.
        store_ = std::move(store);
        reloadStoreOnLoad_ = true;
        return;
    }
    const QString folder = paths::dataFolder();
    if (folder.isEmpty())
        throw IoError(u"The system names no folder for application data."_qs);
    if (!QDir().mkpath(folder))
        throw IoError(u"Could not create the folder "_qs + folder + u"."_qs);
    // Opening the database is quick; building the index from it is not, and waits for the initial
    // load, off the main thread, so that the panel can show at once.
    const bool loadIndexLater = options_.loadOnStart;
    store_ = std::make_shared<NativeSearchStore>(paths::standardDatabasePath(),
                                                 loadIndexLater ? NativeSearchStore::IndexLoading::deferred
                                                                : NativeSearchStore::IndexLoading::now);
    reloadStoreOnLoad_ = loadIndexLater;
    if (const std::optional<QString> root = bookmarkStore_.resolve())
        setImportRootURL(root);
}

void AppModel::start() {
    if (options_.loadOnStart) {
        indexLoading_ = reloadStoreOnLoad_ && std::dynamic_pointer_cast<NativeSearchStore>(store_) != nullptr;
        run(loadInitialState());
    }
    if (options_.registerShortcuts)
        registerShortcut();
    pluginManager_->setLibraryWriteHook([model = QPointer<AppModel>(this)](const InstalledPlugin& plugin,
                                                                           const PluginRunContext& context,
                                                                           const PluginRunRecord& record) {
        if (!model)
            return;
        const qint64 depth = context.event ? context.event->causalDepth : 0;
        const LibraryRescanReason reason = LibraryRescanReason::plugin({plugin.id()}, {record.id}, depth + 1);
        QMetaObject::invokeMethod(
            model.data(),
            [model, reason] {
                if (model)
                    model->rescan(reason);
            },
            Qt::QueuedConnection);
    });
}

void AppModel::registerShortcut() {
    shortcuts_->onKeyUp(ShortcutName::showSearch(), [model = QPointer<AppModel>(this)] {
        if (!model)
            return;
        QMetaObject::invokeMethod(
            model.data(),
            [model] {
                if (model)
                    model->showSearch();
            },
            Qt::QueuedConnection);
    });
    refreshShortcutDescription();
    connect(
        shortcuts_.get(), &GlobalShortcutRegistry::shortcutChanged, this,
        [this] { refreshShortcutDescription(); }, Qt::QueuedConnection);
}

void AppModel::refreshShortcutDescription() {
    const std::optional<QKeyCombination> shortcut = shortcuts_->shortcut(ShortcutName::showSearch());
    setShortcutDescription(shortcut ? GlobalShortcutRegistry::displayText(*shortcut)
                                    : status::shortcutNotSet);
}

async::Task<> AppModel::loadInitialState() {
    try {
        if (indexLoading_) {
            auto native = std::dynamic_pointer_cast<NativeSearchStore>(store_);
            run(showResultsBeforeTheIndex(native));
            auto rebuild = offThread([native] { native->rebuildFromMetadata(); });
            co_await rebuild;
            indexLoading_ = false;
        }
        auto counting = offThread([store = store_] { return store->countItems(); });
        setItemCount(co_await counting);
        if (!importRootURL_ && itemCount_ >= 1)
            setStatusText(status::indexed(itemCount_));
        if (!query_.isEmpty()) {
            auto search = searchAndPublish(searchGeneration_, std::chrono::milliseconds(0));
            co_await search;
        } else {
            const qint64 generation = searchGeneration_;
            auto search = scopedSearch(QString());
            std::vector<SearchResult> results = co_await search;
            if (generation == searchGeneration_ && query_.isEmpty()) {
                setResults(std::move(results), QString());
                setIsSearching(false);
            }
        }
    } catch (const std::exception& error) {
        if (std::exchange(indexLoading_, false) && isSearching_)
            setIsSearching(false); // the search held back for the index gets no answer
        setStatusText(status::searchFailed(status::describe(error)));
        startPluginAutomations(true);
        co_return;
    }
    // The suggestions read every entry, which takes a while in a large library: the first results come
    // first.
    auto suggestions = refreshFilterSuggestions();
    co_await suggestions;
    if (importRootURL_) {
        auto rescan = performRescan(LibraryRescanReason::initial());
        co_await rescan;
        startWatching();
    }
    startPluginAutomations(true);
}

async::Task<> AppModel::showResultsBeforeTheIndex(std::shared_ptr<NativeSearchStore> store) {
    try {
        auto reading = onSearchThread([store] { return store->emptyQueryResultsFromDatabase(resultLimit); });
        std::vector<SearchResult> results = co_await reading;
        // They are the empty query's whole answer: a query typed meanwhile still waits for the index.
        if (indexLoading_ && query_.isEmpty()) {
            setResults(std::move(results), QString());
            setIsSearching(false);
        }
    } catch (const std::exception&) {
        // The load reads the same database and says what went wrong.
    }
}

// Windows.

void AppModel::showSearch() {
    setDetailResult(std::nullopt);
    setCreatorIsOpen(false);
    bumpSearchFocusTick();
    releaseMemory_.stop();
    if (!windows_->isSearchPanelVisible())
        updateQuery(QString());
    windows_->presentSearchPanel();
}

void AppModel::closeSearchPanel() {
    setDetailResult(std::nullopt);
    setCreatorIsOpen(false);
    windows_->hideSearchPanel();
    releaseMemory_.start();
}

void AppModel::showSettings() {
    windows_->showSettingsWindow();
}

// Published state.

void AppModel::setQuery(const QString& query) {
    if (query_ == query)
        return;
    query_ = query;
    emit queryChanged();
}

void AppModel::setResults(std::vector<SearchResult> results, const QString& resultsQuery) {
    results_ = std::move(results);
    const bool queryChanged = resultsQuery_ != resultsQuery;
    resultsQuery_ = resultsQuery;
    emit resultsChanged();
    if (queryChanged)
        emit resultsQueryChanged();
    clampSelection();
}

void AppModel::clampSelection() {
    const auto last = static_cast<qint64>(results_.size()) - 1;
    setSelectedIndex(last < 0 ? 0 : std::min(selectedIndex_, last));
}

void AppModel::setSelectedIndex(qint64 index) {
    if (selectedIndex_ == index)
        return;
    selectedIndex_ = index;
    emit selectedIndexChanged();
}

void AppModel::setDetailResult(const std::optional<SearchResult>& result) {
    if (detailResult_ == result)
        return;
    detailResult_ = result;
    emit detailResultChanged();
}

void AppModel::setCreatorIsOpen(bool open) {
    if (creatorIsOpen_ == open)
        return;
    creatorIsOpen_ = open;
    emit creatorIsOpenChanged();
}

void AppModel::setImportRootURL(const std::optional<QString>& root) {
    if (importRootURL_ == root)
        return;
    importRootURL_ = root;
    emit importRootURLChanged();
}

void AppModel::setImportSummary(ImportSummary summary) {
    if (importSummary_ == summary)
        return;
    importSummary_ = std::move(summary);
    emit importSummaryChanged();
}

void AppModel::setItemCount(qint64 count) {
    if (itemCount_ == count)
        return;
    itemCount_ = count;
    emit itemCountChanged();
}

void AppModel::setStatusText(const QString& text) {
    if (statusText_ == text)
        return;
    statusText_ = text;
    emit statusTextChanged();
}

void AppModel::setShortcutDescription(const QString& text) {
    if (shortcutDescription_ == text)
        return;
    shortcutDescription_ = text;
    emit shortcutDescriptionChanged();
}

void AppModel::bumpSearchFocusTick() {
    ++searchFocusTick_;
    emit searchFocusTickChanged();
}

void AppModel::setFilterSuggestions(std::vector<SearchFilterSuggestion> suggestions) {
    if (filterSuggestions_ == suggestions)
        return;
    filterSuggestions_ = std::move(suggestions);
    emit filterSuggestionsChanged();
}

void AppModel::setIsSearching(bool searching) {
    if (isSearching_ == searching)
        return;
    isSearching_ = searching;
    emit isSearchingChanged();
}

void AppModel::setIsRescanning(bool rescanning) {
    if (isRescanning_ == rescanning)
        return;
    isRescanning_ = rescanning;
    emit isRescanningChanged();
}

void AppModel::setIsClearingIndex(bool clearing) {
    if (isClearingIndex_ == clearing)
        return;
    isClearingIndex_ = clearing;
    emit isClearingIndexChanged();
}

void AppModel::setLastSearchDuration(std::optional<double> milliseconds) {
    lastSearchDurationMilliseconds_ = milliseconds;
    emit lastSearchDurationMillisecondsChanged();
}

void AppModel::setIdentityBadges(QList<IdentityBadgePreset> badges) {
    if (identityBadges_ == badges)
        return;
    identityBadges_ = std::move(badges);
    emit identityBadgesChanged();
}

void AppModel::bumpThemeRevision() {
    ++themeRevision_;
    emit themeRevisionChanged();
}

void AppModel::bumpBadgeDefaultsRevision() {
    ++badgeDefaultsRevision_;
    emit badgeDefaultsRevisionChanged();
}

void AppModel::bumpAppearanceRevision() {
    ++appearanceRevision_;
    emit appearanceRevisionChanged();
}

} // namespace tavrine
