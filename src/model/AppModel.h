#pragma once

#include "core/appearance/AppearancePresets.h"
#include "core/appearance/IdentityBadgePreset.h"
#include "core/appearance/TypeBadgeDefault.h"
#include "core/library/DirectoryBookmarkStore.h"
#include "core/library/ImportSummary.h"
#include "core/library/TavrineEntryDraft.h"
#include "core/search/ParsedSearchQuery.h"
#include "core/search/SearchEngine.h"
#include "core/search/SearchResult.h"
#include "model/PluginManager.h"
#include "model/QueryFilters.h"
#include "model/async/Background.h"
#include "model/async/Task.h"
#include "model/async/TaskScope.h"
#include "model/library/LibraryFingerprint.h"
#include "model/library/LibraryRescanReason.h"
#include "model/library/LibraryWatch.h"
#include "model/ports/AppWindows.h"
#include "model/ports/Choosers.h"
#include "model/ports/Clipboard.h"
#include "model/ports/Clock.h"
#include "model/ports/LibraryIO.h"
#include "model/settings/LaunchAtLogin.h"
#include "model/shortcuts/GlobalShortcutRegistry.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QSettings>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrine {

class NativeSearchStore;

// The services the model talks to. The user interface provides the clipboard, the choosers, the windows
// and the shortcut registry; the rest have defaults.
struct AppServices {
    // The application's settings (appearance, bookmark, shortcuts); none opens the standard file.
    std::shared_ptr<QSettings> settings;
    // Reads and writes the library's files; none uses the Markdown importer, parser and writer.
    std::shared_ptr<LibraryIO> library;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<Choosers> choosers;
    std::shared_ptr<AppWindows> windows;
    // Needed when the model registers its shortcut.
    std::shared_ptr<GlobalShortcutRegistry> shortcuts;
    // None uses the system clock.
    std::shared_ptr<Clock> clock;
    // None uses this session's XDG autostart folders.
    std::shared_ptr<LaunchAtLogin> launchAtLogin;
    // Makes the plugin engine from its root folder and whether it starts switched on; none makes a
    // PluginManager that runs plugin commands as processes (LocalPluginRunner), on this clock.
    std::function<std::unique_ptr<PluginManager>(const QString& rootPath, bool engineEnabled)>
        pluginManagerFactory;
};

// How the model is set up; the application passes the defaults.
struct AppModelOptions {
    // The search engine to use; none opens the metadata database under the data folder and then
    // restores the library folder from its bookmark.
    std::shared_ptr<SearchEngine> store;
    bool loadOnStart = true;
    bool registerShortcuts = true;
    std::chrono::milliseconds searchDebounce{12};
    // The plugin engine's folder; none is the data folder's "Plugins".
    std::optional<QString> pluginRootURL;
    // Whether the plugin engine starts switched on; none reads "tavrine.plugins.engineEnabled".
    std::optional<bool> pluginEngineEnabled;
    // Where the plugin engine's switch is kept; none is the application's settings.
    std::shared_ptr<QSettings> pluginEngineUserDefaults;
    // The folder watch's timing (its period is 3 s).
    LibraryWatch::Options watch;
    // The period of the plugin engine's automation loop.
    std::chrono::milliseconds automationPeriod{15000};
    // How long the search panel stays hidden before the memory its searches freed goes back to the system.
    std::chrono::milliseconds releaseMemoryAfterHiding{3000};
    // Threads for searches, and for the library's work (imports, walks, reading every entry), kept apart so
    // that a long import never holds up a search.
    int searchThreads = 4;
    int libraryThreads = 2;
};

// The application's state and everything that changes it. The search panel, the settings window and
// the shell read its properties (each with a change signal) and call its operations; it lives on the
// main thread and does its slow work (searching, importing, walking the library) on its thread pool.
class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(std::vector<tavrine::SearchResult> results READ results NOTIFY resultsChanged)
    Q_PROPERTY(QString resultsQuery READ resultsQuery NOTIFY resultsQueryChanged)
    Q_PROPERTY(qint64 selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(std::optional<QString> importRootURL READ importRootURL NOTIFY importRootURLChanged)
    Q_PROPERTY(tavrine::ImportSummary importSummary READ importSummary NOTIFY importSummaryChanged)
    Q_PROPERTY(qint64 itemCount READ itemCount NOTIFY itemCountChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(QString shortcutDescription READ shortcutDescription NOTIFY shortcutDescriptionChanged)
    Q_PROPERTY(std::optional<tavrine::SearchResult> detailResult READ detailResult WRITE setDetailResult
                   NOTIFY detailResultChanged)
    Q_PROPERTY(qint64 searchFocusTick READ searchFocusTick NOTIFY searchFocusTickChanged)
    Q_PROPERTY(std::vector<tavrine::SearchFilterSuggestion> filterSuggestions READ filterSuggestions NOTIFY
                   filterSuggestionsChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(bool isRescanning READ isRescanning NOTIFY isRescanningChanged)
    Q_PROPERTY(bool isClearingIndex READ isClearingIndex NOTIFY isClearingIndexChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(std::optional<double> lastSearchDurationMilliseconds READ lastSearchDurationMilliseconds NOTIFY
                   lastSearchDurationMillisecondsChanged)
    Q_PROPERTY(qint64 badgeDefaultsRevision READ badgeDefaultsRevision NOTIFY badgeDefaultsRevisionChanged)
    Q_PROPERTY(bool creatorIsOpen READ creatorIsOpen WRITE setCreatorIsOpen NOTIFY creatorIsOpenChanged)
    Q_PROPERTY(tavrine::AppThemePreset themePreset READ themePreset NOTIFY themePresetChanged)
    Q_PROPERTY(tavrine::AppFontPreset fontPreset READ fontPreset NOTIFY fontPresetChanged)
    Q_PROPERTY(tavrine::TypeBadgePreset badgePreset READ badgePreset NOTIFY badgePresetChanged)
    Q_PROPERTY(
        QList<tavrine::IdentityBadgePreset> identityBadges READ identityBadges NOTIFY identityBadgesChanged)
    Q_PROPERTY(std::optional<QString> identityBadgesProblem READ identityBadgesProblem NOTIFY
                   identityBadgesProblemChanged)
    Q_PROPERTY(qint64 themeRevision READ themeRevision NOTIFY themeRevisionChanged)
    Q_PROPERTY(qint64 appearanceRevision READ appearanceRevision NOTIFY appearanceRevisionChanged)

public:
    // At most this many results are asked of the engine.
    static constexpr std::int64_t resultLimit = 20;
    // A rescan for a change the watch saw parses only the changed files when they are this few: each
    // costs an update of the whole index, so more are imported with the rest of the library.
    static constexpr qsizetype maxChangesImportedAlone = 64;
    // The settings key of the plugin engine's switch.
    static inline const QString pluginEngineEnabledKey = u"tavrine.plugins.engineEnabled"_qs;

    // A model, or the description of why the application cannot start (its data folder or database
    // cannot be opened); the caller stops with status::unableToStart(description).
    struct Creation {
        std::unique_ptr<AppModel> model;
        QString error;
    };
    // Throws std::invalid_argument when a required service is missing.
    static Creation create(AppModelOptions options, AppServices services);

    ~AppModel() override;

    // The plugin engine's folder when none is given.
    static QString defaultPluginRootURL();

    // Published state.
    const QString& query() const { return query_; }
    const std::vector<SearchResult>& results() const { return results_; }
    const QString& resultsQuery() const { return resultsQuery_; }
    qint64 selectedIndex() const { return selectedIndex_; }
    // The library folder's absolute path; none until one is chosen.
    const std::optional<QString>& importRootURL() const { return importRootURL_; }
    const ImportSummary& importSummary() const { return importSummary_; }
    qint64 itemCount() const { return itemCount_; }
    const QString& statusText() const { return statusText_; }
    const QString& shortcutDescription() const { return shortcutDescription_; }
    const std::optional<SearchResult>& detailResult() const { return detailResult_; }
    qint64 searchFocusTick() const { return searchFocusTick_; }
    const std::vector<SearchFilterSuggestion>& filterSuggestions() const { return filterSuggestions_; }
    bool isSearching() const { return isSearching_; }
    bool isRescanning() const { return isRescanning_; }
    // The index is being emptied (a rescan that follows shows as isRescanning).
    bool isClearingIndex() const { return isClearingIndex_; }
    // Whether the application starts when the user logs in, as last read from the desktop.
    bool launchAtLogin() const { return launchAtLogin_; }
    const std::optional<double>& lastSearchDurationMilliseconds() const {
        return lastSearchDurationMilliseconds_;
    }
    qint64 badgeDefaultsRevision() const { return badgeDefaultsRevision_; }
    bool creatorIsOpen() const { return creatorIsOpen_; }
    AppThemePreset themePreset() const { return themePreset_; }
    AppFontPreset fontPreset() const { return fontPreset_; }
    TypeBadgePreset badgePreset() const { return badgePreset_; }
    const QList<IdentityBadgePreset>& identityBadges() const { return identityBadges_; }
    // Why identity badges cannot be added or removed: the stored list cannot be read. None while
    // they can.
    const std::optional<QString>& identityBadgesProblem() const { return identityBadgesProblem_; }
    qint64 themeRevision() const { return themeRevision_; }
    qint64 appearanceRevision() const { return appearanceRevision_; }

    // Set by the panel's views.
    void setSelectedIndex(qint64 index);
    void setDetailResult(const std::optional<SearchResult>& result);
    void setCreatorIsOpen(bool open);

    // State that is not published.
    const std::shared_ptr<SearchEngine>& store() const { return store_; }
    // The plugin engine, for the plugins screen to observe and for removal and cancellation.
    PluginManager& pluginManager() const { return *pluginManager_; }
    // The time and calendar the model's operations use, for views that show times to come.
    const Clock& clock() const { return *clock_; }
    qint64 searchGeneration() const { return searchGeneration_; }
    const QString& lastFingerprint() const { return lastFingerprint_; }
    const LibraryWatch& watch() const { return *watch_; }
    // No search, rescan, clear or entry creation is pending or under way (the folder watch aside); for
    // tests and benchmarks that wait for quiet.
    bool isIdle() const { return tasks_.size() == 0; }

    // Searching, selection and copying.

    // Sets the query, closes the detail and searches it after the debounce; only the newest query's
    // answer is published.
    void updateQuery(const QString& text);
    // Searches the current query now and publishes the answer if `generation` and the query are still
    // current; the panel refreshes its results with the current searchGeneration().
    void runSearch(qint64 generation);
    // The results while they belong to the query; empty between a query change and its answer.
    std::vector<SearchResult> visibleResults() const;
    // Moves the selection by `delta` rows within the visible results, stopping at the first and last.
    void moveSelection(qint64 delta);
    // Copies the selected entry's main text, counts the copy and then searches again, so that the
    // ranking reflects it. Closing the panel is the caller's.
    void copySelectedAndClose();
    // Puts the text on the clipboard and, with an entry id, counts a copy of that entry.
    void copyText(const QString& text, const std::optional<QString>& itemID);
    // Close their overlay when it is open and ask the search field to take the focus; false when it was
    // not open.
    bool closeDetail();
    bool closeCreator();

    // Windows.

    // Opens the search panel; a hidden panel opens with an empty query.
    void showSearch();
    // The panel's close action: closes the overlays, then the panel.
    void closeSearchPanel();
    void showSettings();

    // Query filters.

    static ParsedSearchQuery splitFilters(const QString& query) { return tavrine::splitFilters(query); }
    static QString composedQuery(const QStringList& filters, const QString& text) {
        return tavrine::composedQuery(filters, text);
    }
    // Adds a filter to the query (searching it again even when it was there), with
    // `preservingSearchText` as the query's text when given.
    void addFilter(const QString& value, const std::optional<QString>& preservingSearchText);
    void removeFilter(const QString& value);
    std::vector<SearchFilterSuggestion> filterSuggestions(const QString& prefix) const;

    // The library folder and rescans.

    // Asks for a folder and makes it the library.
    void chooseImportRoot();
    // Imports the library again; a request made while one runs merges into one that runs next.
    void rescan(const LibraryRescanReason& reason);
    // Empties the index, then imports the library again when `reimport`; waits for a rescan under way.
    void clearIndex(bool reimport);

    // The search shortcut and launch at login.

    // The combination that opens the search panel; none when the user cleared it.
    std::optional<QKeyCombination> searchShortcut() const;
    // Records the combination that opens the search panel (none clears it); false, changing nothing,
    // for a combination the recorder does not take or when the model has no shortcut registry.
    bool recordSearchShortcut(std::optional<QKeyCombination> combination);
    // While the recorder listens, the desktop-wide shortcut is let go, so its keys reach the recorder.
    void setShortcutRecording(bool recording);
    // Writes or removes the autostart entry, then publishes what the desktop now says; a failure is
    // reported in the status line.
    void setLaunchAtLogin(bool enabled);
    // Reads the autostart entry again (another program may have changed it).
    void refreshLaunchAtLogin();

    // Entries and identity-badge images.

    // Writes the draft as a new entry file, indexes it and shows it. The future fails with the error to
    // show in the creator (no library folder, an invalid draft, a file that cannot be written or read
    // back, an engine that rejects it), and then no new file is left. Once the entry is written and
    // indexed it succeeds, closing the creator, even if the results cannot be refreshed.
    QFuture<void> saveCreatedEntry(const TavrineEntryDraft& draft);
    // A save whose creator was closed before it failed: says so in the status line, the one place
    // left to show it.
    void reportCreationFailure(const QString& description);
    // Asks for an image and copies it into the library's assets/identity-badges folder; returns its path
    // relative to the library, or none when the user cancelled. Throws when there is no library folder,
    // the image type is not supported or the copy fails.
    std::optional<QString> chooseIdentityBadgeImage();
    // The image file of an identity badge: its stored path, followed only inside the library folder, to
    // an existing file of a supported image type; none otherwise.
    std::optional<QString> identityBadgeImageURL(const IdentityBadgePreset& badge) const;

    // Appearance. Each writes the application's settings, publishes the change and raises its revision
    // counters.

    // Also applies the theme's font and badge presets; the badge preset replaces customised badges.
    void applyThemePreset(AppThemePreset preset);
    void updateFontPreset(AppFontPreset preset);
    void applyBadgePreset(TypeBadgePreset preset);
    void updateTypeBadgeDefault(const TypeBadgeDefault& badge, TavrineItemType type);
    void resetTypeBadgeDefault(TavrineItemType type);
    // Publish the list the store keeps after the change. Adding is false, storing nothing, for a badge
    // without a label or while the stored list cannot be read (identityBadgesProblem).
    bool addIdentityBadge(const IdentityBadgePreset& badge);
    void removeIdentityBadge(const QString& id);
    // Replaces a stored list that cannot be read with an empty one, so badges can be added again.
    void startIdentityBadgesAfresh();
    // A type's behaviour badge as the settings hold it (its built-in badge when none is stored or the
    // stored one is unusable), and whether anything is stored for it.
    TypeBadgeDefault typeBadgeDefault(TavrineItemType type) const;
    bool isTypeBadgeCustomized(TavrineItemType type) const;

    // The plugin engine. Each action hands one operation to the plugin manager with what only the
    // model knows (the library folder, the time, where the engine switch is kept); none throws: a
    // failure becomes the manager's lastError and changes nothing else.

    bool pluginEngineEnabled() const { return pluginManager_->engineEnabled(); }
    // On success stores the switch; on starts the automation loop (with no app-launch event), off
    // stops it.
    void setPluginEngineEnabled(bool enabled);
    // Asks for a plugin folder and installs it.
    void choosePluginPackage();
    void setPluginEnabled(const QString& id, bool enabled);
    void trustAndEnablePlugin(const QString& id);
    void updatePluginSetting(const QString& pluginID, const QString& key, const QString& value);
    void setPluginAutomationEnabled(const QString& pluginID, const QString& triggerID, bool enabled);
    // None brings back the trigger's declared schedule.
    void setPluginAutomationSchedule(const QString& pluginID, const QString& triggerID,
                                     const std::optional<PluginAutomationSchedule>& schedule);
    void runPluginAutomationNow(const QString& pluginID, const QString& triggerID);
    // Runs a command by hand; an unknown plugin is ignored, one with library access needs a library.
    void runPlugin(const QString& pluginID, const QString& commandID);
    // The automation loop: while the engine is on, due automations are launched every
    // automationPeriod. The application stops it when it quits.
    bool isAutomationLoopRunning() const { return automationLoop_.isActive(); }
    void stopPluginAutomations();

signals:
    void queryChanged();
    void resultsChanged();
    void resultsQueryChanged();
    void selectedIndexChanged();
    void importRootURLChanged();
    void importSummaryChanged();
    void itemCountChanged();
    void statusTextChanged();
    void shortcutDescriptionChanged();
    void detailResultChanged();
    void searchFocusTickChanged();
    void filterSuggestionsChanged();
    void isSearchingChanged();
    void isRescanningChanged();
    void isClearingIndexChanged();
    void launchAtLoginChanged();
    void lastSearchDurationMillisecondsChanged();
    void badgeDefaultsRevisionChanged();
    void creatorIsOpenChanged();
    void themePresetChanged();
    void fontPresetChanged();
    void badgePresetChanged();
    void identityBadgesChanged();
    void identityBadgesProblemChanged();
    void themeRevisionChanged();
    void appearanceRevisionChanged();

private:
    AppModel(AppModelOptions options, AppServices services);

    // Start-up after the store is open.
    void openStore(std::shared_ptr<SearchEngine> store);
    void start();
    void registerShortcut();
    void refreshShortcutDescription();

    // Work on a thread pool, awaited from a task; guarded by the model.
    template <typename Function> auto offThread(Function&& function) {
        return async::onPool(&libraryPool_, this, std::forward<Function>(function));
    }
    template <typename Function> auto onSearchThread(Function&& function) {
        return async::onPool(&searchPool_, this, std::forward<Function>(function));
    }
    void run(async::Task<> task) { tasks_.run(std::move(task)); }

    async::Task<> loadInitialState();
    // While the index is built: the empty query's results, read from the database, published if the
    // query is empty and the index not yet built by then.
    async::Task<> showResultsBeforeTheIndex(std::shared_ptr<NativeSearchStore> store);
    // Searches the query after `debounce` (none: at once) and publishes the answer if `generation` and the
    // query are still current; a search whose generation is gone by the end of its debounce does not run.
    async::Task<> searchAndPublish(qint64 generation, std::chrono::milliseconds debounce);
    // Raises the search generation, which cancels the pending debounced search.
    void advanceSearchGeneration();
    async::Task<std::vector<SearchResult>> scopedSearch(QString query);
    // Searches the query as it is now and publishes the answer if the generation and the query are
    // unchanged by then; throws the engine's error.
    async::Task<> searchCurrentQuery();
    async::Task<> recordCopyThenSearch(QString itemID);
    async::Task<> recordCopy(QString itemID);
    async::Task<> refreshFilterSuggestions();
    async::Task<> performRescan(LibraryRescanReason reason);
    async::Task<> selectLibrary();
    async::Task<> clearIndexTask(bool reimport);
    async::Task<> saveCreatedEntryTask(TavrineEntryDraft draft, std::shared_ptr<QPromise<void>> promise);

    // An import of the library: the walk taken before it and, once done, its summary.
    struct LibraryImport {
        LibraryWalk walk;
        bool walked = false;
        // The files' stamps, from the same walk, when every file whose stamp differs from the base's was
        // read.
        std::optional<QByteArray> stamps;
        std::optional<ImportSummary> summary;
        std::int64_t revision = -1; // of the store's entries right after the import
    };
    // The base the store kept from the last import of `root` (by an earlier run, say), when it still
    // describes the store's entries and was read by this parser.
    async::Task<std::optional<ImportBase>> storedImportBase(QString root);
    // Saves the base (importedRoot_, lastFingerprint_, importSummary_, and `stamps` unless none: then the
    // stored ones stay) with the entries at `revision`, for the next start; the store refuses it when the
    // entries changed since.
    async::Task<> saveImportBase(std::int64_t revision, std::optional<QByteArray> stamps = std::nullopt);
    // Walks the library (or takes `walk`) and, when few files changed since the import that left `base`,
    // imports just those (on the thread pool). With the base's stamps, a file whose stamp changed counts as
    // changed whatever its line of the fingerprint says, and the walk takes the stamps anew.
    static LibraryImport importChangesIfFew(LibraryIO& library, const std::shared_ptr<SearchEngine>& store,
                                            const QString& root, std::optional<LibraryWalk> walk,
                                            const ImportBase& base);

    void startWatching();
    // The folder watch's walk: asks for a rescan when the library differs from what was imported;
    // true when it does not.
    bool onLibraryWalked(const LibraryWalk& walk);
    // Starts what waited for a rescan or an index clear to finish.
    void finishLibraryWork();
    // Starts the automation loop, after announcing the application's launch when asked to.
    void startPluginAutomations(bool emitAppLaunch);
    void processDueAutomations();

    void announceLibraryChange(const LibraryRescanReason& reason, const QString& previousFingerprint,
                               const QString& fingerprint, const QString& root);

    void setQuery(const QString& query);
    void setResults(std::vector<SearchResult> results, const QString& resultsQuery);
    void clampSelection();
    void setImportRootURL(const std::optional<QString>& root);
    void setImportSummary(ImportSummary summary);
    void setItemCount(qint64 count);
    void setStatusText(const QString& text);
    void setShortcutDescription(const QString& text);
    void bumpSearchFocusTick();
    void setFilterSuggestions(std::vector<SearchFilterSuggestion> suggestions);
    void setIsSearching(bool searching);
    void setIsRescanning(bool rescanning);
    void setIsClearingIndex(bool clearing);
    void setLastSearchDuration(std::optional<double> milliseconds);
    void setIdentityBadges(QList<IdentityBadgePreset> badges);
    // Reads whether the stored identity badges can be changed.
    void checkIdentityBadges();
    void bumpThemeRevision();
    void bumpBadgeDefaultsRevision();
    void bumpAppearanceRevision();

    // Services.
    std::shared_ptr<QSettings> settings_;
    std::shared_ptr<QSettings> pluginEngineUserDefaults_;
    std::shared_ptr<LibraryIO> library_;
    std::shared_ptr<Clipboard> clipboard_;
    std::shared_ptr<Choosers> choosers_;
    std::shared_ptr<AppWindows> windows_;
    std::shared_ptr<GlobalShortcutRegistry> shortcuts_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<LaunchAtLogin> launchAtLoginEntry_;
    std::unique_ptr<PluginManager> pluginManager_;
    std::shared_ptr<SearchEngine> store_;
    DirectoryBookmarkStore bookmarkStore_;
    AppModelOptions options_;

    // Published state.
    QString query_;
    std::vector<SearchResult> results_;
    QString resultsQuery_;
    qint64 selectedIndex_ = 0;
    std::optional<QString> importRootURL_;
    ImportSummary importSummary_;
    qint64 itemCount_ = 0;
    QString statusText_;
    QString shortcutDescription_;
    std::optional<SearchResult> detailResult_;
    qint64 searchFocusTick_ = 0;
    std::vector<SearchFilterSuggestion> filterSuggestions_;
    bool isSearching_ = false;
    bool isRescanning_ = false;
    bool isClearingIndex_ = false;
    bool launchAtLogin_ = false;
    std::optional<double> lastSearchDurationMilliseconds_;
    qint64 badgeDefaultsRevision_ = 0;
    bool creatorIsOpen_ = false;
    AppThemePreset themePreset_;
    AppFontPreset fontPreset_;
    TypeBadgePreset badgePreset_;
    QList<IdentityBadgePreset> identityBadges_;
    std::optional<QString> identityBadgesProblem_;
    qint64 themeRevision_ = 0;
    qint64 appearanceRevision_ = 0;

    // Internal state.
    qint64 searchGeneration_ = 0;
    // searchGeneration_ as the search threads read it, to drop a debounced search that was superseded.
    std::shared_ptr<std::atomic<qint64>> liveSearchGeneration_ = std::make_shared<std::atomic<qint64>>(0);
    std::optional<LibraryRescanReason> pendingRescanReason_;
    // The initial load builds the native store's index: it was handed in, or opened without one.
    bool reloadStoreOnLoad_ = false;
    // Until that index is built, searches are held back (isSearching stays on): the load answers
    // the query of that moment once it is.
    bool indexLoading_ = false;
    bool clearingIndex_ = false;
    int savingEntries_ = 0; // entries being written: their own files are no news to the watch
    // The store holds the library as lastFingerprint_ describes it, imported from importedRoot_ with
    // importSummary_ as the outcome, so that changes can be imported alone.
    bool importBaseValid_ = false;
    QString importedRoot_;
    // The watch's walk that asks for a rescan, for the rescan to start from instead of walking again.
    std::optional<LibraryWalk> watchWalk_;
    std::optional<bool> pendingClear_; // an index clear waiting for the rescan under way; its reimport
    QString lastFingerprint_;

    QTimer automationLoop_; // repeats every automationPeriod while the engine is on
    QTimer releaseMemory_;  // single shot, from closing the search panel

    QThreadPool searchPool_;
    QThreadPool libraryPool_;
    LibraryWatch* watch_ = nullptr; // a child
    // Last, so that its tasks are destroyed before anything they use.
    async::TaskScope tasks_;
};

} // namespace tavrine
