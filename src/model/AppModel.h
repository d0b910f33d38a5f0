#pragma once

#include "core/search/SearchEngine.h"
#include "model/PluginManager.h"
#include "model/appearance/AppearanceModel.h"
#include "model/async/TaskScope.h"
#include "model/library/LibraryModel.h"
#include "model/library/LibraryWatch.h"
#include "model/plugins/PluginsModel.h"
#include "model/ports/AppWindows.h"
#include "model/ports/Choosers.h"
#include "model/ports/Clipboard.h"
#include "model/ports/Clock.h"
#include "model/ports/LibraryIO.h"
#include "model/search/SearchSession.h"
#include "model/settings/LaunchAtLogin.h"
#include "model/settings/ShellSettings.h"
#include "model/shortcuts/GlobalShortcutRegistry.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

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
    // The guard program of each plugin run; none is the one beside the running program.
    std::optional<QString> pluginRunGuard;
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

// The application's state and everything that changes it, in pieces: the search session, the library,
// the appearance, the shell settings and the plugin engine, each a QObject whose properties the views
// read (each with a change signal) and whose operations they call. The model owns the services, the
// thread pools and the tasks the pieces run, wires the pieces to each other, runs the initial load and
// opens the windows. It lives on the main thread.
class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)

public:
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

    SearchSession& search() const { return *search_; }
    LibraryModel& library() const { return *library_; }
    AppearanceModel& appearance() const { return *appearance_; }
    ShellSettings& shell() const { return *shell_; }
    PluginsModel& plugins() const { return *plugins_; }

    // One line on the library and the search: what the pieces last reported.
    const QString& statusText() const { return statusText_; }

    const std::shared_ptr<SearchEngine>& store() const { return store_; }
    // No search, rescan, clear or entry creation is pending or under way (the folder watch aside); for
    // tests and benchmarks that wait for quiet.
    bool isIdle() const { return tasks_.size() == 0; }

    // Windows.

    // Opens the search panel; a hidden panel opens with an empty query.
    void showSearch();
    // The panel's close action: closes the overlays, then the panel.
    void closeSearchPanel();
    void showSettings();

signals:
    void statusTextChanged();

private:
    // The store the options name, or the standard one (opened, its index built later when the load runs
    // at start); throws when the data folder or the database cannot be opened.
    struct OpenedStore {
        std::shared_ptr<SearchEngine> store;
        // The initial load builds the native store's index: it was handed in, or opened without one.
        bool reloadOnLoad = false;
        // Not a store handed in: the saved library folder is restored.
        bool restoreLibrary = false;
    };
    static OpenedStore openStore(const AppModelOptions& options);

    AppModel(AppModelOptions options, AppServices services, OpenedStore store);

    void start();
    void run(async::Task<> task) { tasks_.run(std::move(task)); }
    async::Task<> loadInitialState();
    void setStatusText(const QString& text);

    std::shared_ptr<SearchEngine> store_;
    std::shared_ptr<AppWindows> windows_;
    AppModelOptions options_;
    bool reloadStoreOnLoad_ = false;
    QString statusText_;
    QTimer releaseMemory_; // single shot, from closing the search panel

    QThreadPool searchPool_;
    QThreadPool libraryPool_;
    std::unique_ptr<AppearanceModel> appearance_;
    std::unique_ptr<ShellSettings> shell_;
    std::unique_ptr<PluginsModel> plugins_;
    std::unique_ptr<SearchSession> search_;
    std::unique_ptr<LibraryModel> library_;
    // Last, so that its tasks are destroyed before anything they use.
    async::TaskScope tasks_;
};

} // namespace tavrine
