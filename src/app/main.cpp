// The tavrine executable: one instance per user, living in the system tray (or, without a tray, in a
// small window), with the global hot key, the floating search panel and the settings window, all
// around one AppModel.

#include "StartupMeasurement.h"

#include "core/Error.h"
#include "core/ProcessMemory.h"
#include "desktop/CompositorWatch.h"
#include "desktop/DesktopFileManager.h"
#include "desktop/DesktopSession.h"
#include "desktop/GlobalShortcutService.h"
#include "desktop/KeyboardBridge.h"
#include "desktop/LaunchOptions.h"
#include "desktop/QtClipboard.h"
#include "desktop/QuitCoordinator.h"
#include "desktop/SessionBusCheck.h"
#include "desktop/SingleInstance.h"
#include "desktop/TerminationSignals.h"
#include "model/AppModel.h"
#include "model/AppPaths.h"
#include "model/StatusTexts.h"
#include "ui/creator/CreatorOverlay.h"
#include "ui/detail/DetailOverlay.h"
#include "ui/panel/PanelCard.h"
#include "ui/panel/SearchPanelView.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/plugins/PluginSettingsView.h"
#include "ui/shell/AppImages.h"
#include "ui/shell/MenuBarExtra.h"
#include "ui/shell/QtChoosers.h"
#include "ui/shell/ShellWindows.h"
#include "ui/shell/ShownWindowRepaint.h"
#include "ui/shell/TavrineWindowLevel.h"
#include "ui/shell/WindowActivator.h"
#include "ui/theme/MotionSettings.h"

#include <QApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <QSystemTrayIcon>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace tavrine;

namespace {

void printLine(std::FILE* stream, const QString& text) {
    std::fputs(qPrintable(text), stream);
    std::fputc('\n', stream);
}

// How long a second start waits for the running instance, which may itself still be starting.
constexpr std::chrono::seconds instanceAnswerTimeout{10};
// How long a tray known to run may take to show the icon before the window stands in for it.
constexpr std::chrono::seconds iconGrace{2};

// The window of the application the user is working in, for a chooser to be stacked on.
QWidget* frontWindow() {
    QWidget* front = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() &&
            (!front || TavrineWindowLevel::levelOf(*window) > TavrineWindowLevel::levelOf(*front)))
            front = window;
    }
    return front;
}

} // namespace

int main(int argc, char** argv) {
    ProcessMemory::configure();
    QCoreApplication::setOrganizationName(u"tavrine"_qs);
    QCoreApplication::setApplicationName(u"tavrine"_qs);
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVRINE_VERSION));

    // The command line and the hand-over to a running instance come before any window system is
    // touched: `tavrine --toggle` bound to a desktop shortcut answers at once, and --help works anywhere.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    LaunchOptions options;
    try {
        options = LaunchOptions::parse(arguments, QDir::currentPath());
    } catch (const Error& error) {
        printLine(stderr, error.description());
        return 2;
    }
    if (options.showHelp) {
        std::fputs(qPrintable(LaunchOptions::helpText()), stdout);
        return 0;
    }
    if (options.showVersion) {
        printLine(stdout, u"tavrine "_qs + QCoreApplication::applicationVersion());
        return 0;
    }

    SingleInstance instance(SingleInstance::defaultFolder());
    bool reachable = true;
    try {
        if (instance.claim() == SingleInstance::Role::secondary) {
            if (options.measureStartup) {
                printLine(stderr,
                          u"tavrine: another tavrine is running; quit it before measuring the start."_qs);
                return 1;
            }
            try {
                instance.send(options.requests(), instanceAnswerTimeout);
                return 0;
            } catch (const Error&) {
                // The running instance was quitting and has gone without an answer: this start takes
                // its place.
                if (instance.claim() == SingleInstance::Role::secondary)
                    throw;
            }
        }
    } catch (const Error& error) {
        printLine(stderr, u"tavrine: "_qs + error.description());
        if (dynamic_cast<const IoError*>(&error) == nullptr)
            return 1; // the running instance did not take the requests
        // Without its lock this start still works; it just cannot be reached by the next one.
        reachable = false;
    }

    // Qt waits on the main thread for every answer of the session bus, and without end for one that
    // takes the connection and never answers: ask the bus before anything connects to it, and do
    // without it when it stays silent.
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    SessionBusCheck bus(SessionBusCheck::addressIn(environment));
    const SessionBusCheck::Outcome busOutcome = bus.waitForBus();
    if (busOutcome == SessionBusCheck::Outcome::silent) {
        SessionBusCheck::leaveBusAlone();
        printLine(stderr, u"tavrine: "_qs + bus.message());
    }
    // A slow bus is kept, and a silent accessibility bus costs the accessibility alone: neither may
    // hold up the event loop's start, where Qt's accessibility bridge asks them.
    using Accessibility = SessionBusCheck::Accessibility;
    const bool accessibilityKeptOff =
        busOutcome == SessionBusCheck::Outcome::answered &&
        (bus.accessibility() == Accessibility::silent ||
         (!bus.answeredPromptly() && bus.accessibility() != Accessibility::on)) &&
        SessionBusCheck::keepAccessibilityOffTheBus();
    if (accessibilityKeptOff && bus.accessibility() == Accessibility::silent)
        printLine(stderr, u"tavrine: "_qs + bus.accessibilityMessage());

    // Under Wayland the panel goes through XWayland, where a window may place itself and stay on top.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    // The panel's first fade asks for the desktop's motion setting: read it while the rest starts.
    MotionSettings::startReading();
    QGuiApplication::setDesktopFileName(u"tavrine"_qs);
    // The application lives in the tray: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    if (reachable) {
        try {
            instance.listen();
        } catch (const Error& error) {
            printLine(stderr, u"tavrine: "_qs + error.description());
        }
    }

    if (const std::optional<QIcon> icon = AppImages::appIcon())
        QApplication::setWindowIcon(*icon);

    const std::shared_ptr<QSettings> settings = paths::openStandardSettings();
    TerminationSignals terminationSignals;
    KeyboardBridge keyboardBridge;
    GlobalShortcutService shortcuts(settings);
    shortcuts.setKeyboardBridge(&keyboardBridge);
    WindowActivator activator;
    activator.setUserTime([&shortcuts] { return shortcuts.lastActivationTime(); });
    activator.setKeyboardBridge(&keyboardBridge);

    const auto windows = std::make_shared<ShellWindows>(&activator);
    const auto choosers = std::make_shared<QtChoosers>(frontWindow, &activator);

    AppServices services;
    services.settings = settings;
    services.clipboard = std::make_shared<QtClipboard>();
    services.choosers = choosers;
    services.windows = windows;
    services.shortcuts = shortcuts.registry();
    AppModel::Creation creation = AppModel::create(AppModelOptions{}, std::move(services));
    if (!creation.model) {
        printLine(stderr, status::unableToStart(creation.error));
        return 1;
    }
    AppModel& model = *creation.model;

    CompositorWatch compositor;
    ShownWindowRepaint shownWindowRepaint([&compositor] { return compositor.composited(); });
    application.installEventFilter(&shownWindowRepaint);
    windows->setSearchPanelContent(
        [&model, &compositor](std::function<void()> close) {
            // The application's panel opens a result's entry in the detail overlay, and the creator.
            std::unique_ptr<QWidget> view = std::make_unique<SearchPanelView>(
                model, std::move(close), PanelOverlayFactories{makeDetailOverlay, makeCreatorOverlay});
            // Without a compositor the panel's window takes the card's shape and shows nothing around it.
            if (auto* card = view->findChild<PanelCard*>()) {
                card->setWindowComposited(compositor.composited());
                QObject::connect(&compositor, &CompositorWatch::compositedChanged, card,
                                 &PanelCard::setWindowComposited);
            }
            return view;
        },
        [&model] { model.closeSearchPanel(); });
    windows->setSettingsContent([&model] {
        return std::make_unique<SettingsView>(model, [&model] {
            return new PluginSettingsView(model.plugins(), std::make_shared<DesktopFileManager>());
        });
    });

    QuitCoordinator quitCoordinator(QuitCoordinator::Hooks{
        [&model]() -> PluginManagerPort* { return &model.plugins().pluginManager(); },
        [&model] { model.plugins().stopPluginAutomations(); },
        // exit, not quit: quit would first ask every window to close, and a window may decline.
        [] { QCoreApplication::exit(0); },
    });
    QObject::connect(&application, &QCoreApplication::aboutToQuit,
                     [&quitCoordinator] { quitCoordinator.willTerminate(); });
    QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested,
                     [&quitCoordinator] { quitCoordinator.requestQuit(); });

    MenuBarExtra menuBarExtra(ShellActions{
        [&model] { model.showSearch(); },
        [&model] { model.library().chooseImportRoot(); },
        [&model] { model.library().rescan(LibraryRescanReason::manual()); },
        [&model] { model.showSettings(); },
        [&quitCoordinator] { quitCoordinator.requestQuit(); },
    });
    menuBarExtra.setLibraryChosen(model.library().importRootURL().has_value());
    QObject::connect(&model.library(), &LibraryModel::importRootURLChanged,
                     [&] { menuBarExtra.setLibraryChosen(model.library().importRootURL().has_value()); });
    menuBarExtra.setShortcutDescription(model.shell().shortcutDescription());
    QObject::connect(&model.shell(), &ShellSettings::shortcutDescriptionChanged,
                     [&] { menuBarExtra.setShortcutDescription(model.shell().shortcutDescription()); });
    const bool waylandSession = isWaylandSession(environment);
    if (busOutcome == SessionBusCheck::Outcome::answered) {
        // The icon is served off the interface thread, so a tray that answers slowly still gets it. The
        // panel works meanwhile, and the window stands in while there is no icon. Qt's own icon serves
        // an X11 tray alone: Qt asks the watcher on the interface thread first, so only one that answered
        // promptly that it has no tray.
        menuBarExtra.offerStatusNotifierItem(SessionBusCheck::addressIn(environment));
        QObject::connect(&bus, &SessionBusCheck::trayKnown, &menuBarExtra,
                         [&menuBarExtra, &bus, waylandSession](SessionBusCheck::Tray tray) {
                             using Tray = SessionBusCheck::Tray;
                             if (tray == Tray::hosted) {
                                 menuBarExtra.awaitIcon(waylandSession, iconGrace);
                                 return;
                             }
                             menuBarExtra.install(
                                 tray == Tray::none && MenuBarExtra::hasXEmbedTray(), waylandSession,
                                 tray == Tray::slow || tray == Tray::silent ? bus.whyNoTray() : QString());
                         });
        bus.watchTray();
    } else {
        // Without the bus no tray can show the icon: an XEmbed tray may be a proxy to the bus's.
        menuBarExtra.install(busOutcome != SessionBusCheck::Outcome::silent &&
                                 QSystemTrayIcon::isSystemTrayAvailable(),
                             waylandSession);
    }

    const auto act = [&](const InstanceRequest& request) {
        switch (request.kind) {
        case InstanceRequest::Kind::show:
            model.showSearch();
            // Started again: the window put away comes back (once the panel goes, where it steps aside).
            menuBarExtra.bringBackWindow();
            break;
        case InstanceRequest::Kind::toggle:
            if (panelToggle(windows->isSearchPanelVisible(), windows->isSearchPanelActive()) ==
                PanelToggle::hide)
                model.closeSearchPanel();
            else
                model.showSearch();
            break;
        case InstanceRequest::Kind::chooseLibrary:
            choosers->answerNextFolderWith(request.path);
            model.library().chooseImportRoot();
            break;
        }
    };
    QObject::connect(&instance, &SingleInstance::requested, act);

    for (const InstanceRequest& request : options.ownRequests())
        act(request);

    std::unique_ptr<StartupMeasurement> measurement;
    if (options.measureStartup) {
        measurement = std::make_unique<StartupMeasurement>(model, *windows);
        measurement->start();
    }

    if (accessibilityKeptOff) {
        // The bridge starts as the event loop does, before this.
        QTimer::singleShot(0, [] { SessionBusCheck::letAccessibilityBe(); });
    }
    const int status = QApplication::exec();
    // The windows hold views of the model: they go first.
    measurement.reset();
    windows->releaseWindows();
    return status;
}
