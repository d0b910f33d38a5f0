#pragma once

// A plugin manager over a real registry and ledger in a temporary folder, a scripted runner, a clock
// the test sets and sequential ids; packages written from small manifests. The model's test support
// gives the fakes of the application's services.

#include "QtPrinters.h"
#include "core/plugins/JsonText.h"
#include "core/plugins/PluginSystemError.h"
#include "model/PluginManager.h"
#include "model/appmodel/ModelTestSupport.h"
#include "model/ports/Clock.h"
#include "support/ScriptedPluginRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tavrine::testing {

// 2024-05-01 10:00:00 in Berlin (08:00:00 UTC).
inline constexpr Timestamp mayFirstAtTen = 1714550400;

inline ScheduleCalendar berlin() {
    return ScheduleCalendar{QTimeZone(QByteArrayLiteral("Europe/Berlin"))};
}

// Lets queued work (deferred run starts and completions) happen.
inline void turnEventLoop(int turns = 5) {
    for (int i = 0; i < turns; ++i)
        QCoreApplication::processEvents();
}

// Counts the emissions of one signal.
class SignalCount {
public:
    template <typename Sender, typename Signal>
    SignalCount(const Sender* sender, Signal signal)
        : connection_(QObject::connect(sender, signal, [this] { ++count_; })) {}
    ~SignalCount() { QObject::disconnect(connection_); }
    SignalCount(const SignalCount&) = delete;
    SignalCount& operator=(const SignalCount&) = delete;
    int count() const { return count_; }

private:
    int count_ = 0;
    QMetaObject::Connection connection_;
};

// The description of what `fn` throws, or "(no error)".
template <typename Fn> QString errorOf(Fn&& fn) {
    try {
        fn();
    } catch (const Error& error) {
        return error.description();
    }
    return u"(no error)"_qs;
}

// Manifest pieces.
inline QJsonObject command(const QString& id, const QString& title = {}) {
    return QJsonObject{
        {u"id"_qs, id}, {u"title"_qs, title.isEmpty() ? id : title}, {u"entrypoint"_qs, u"run.sh"_qs}};
}
inline QJsonObject trigger(const QString& id, const QString& event, const QString& commandID,
                           const QJsonObject& extra = {}) {
    QJsonObject object{{u"id"_qs, id}, {u"title"_qs, id}, {u"event"_qs, event}, {u"commandID"_qs, commandID}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}
inline QJsonObject scheduledTrigger(const QString& id, const QString& commandID, const QString& schedule) {
    return trigger(id, u"scheduled"_qs, commandID, {{u"schedule"_qs, schedule}});
}
inline QJsonObject appLaunchTrigger(const QString& id, const QString& commandID, int delaySeconds) {
    return trigger(id, u"app-launch"_qs, commandID, {{u"delaySeconds"_qs, delaySeconds}});
}
inline QJsonObject libraryTrigger(const QString& id, const QString& commandID, int debounceSeconds) {
    return trigger(id, u"library-changed"_qs, commandID, {{u"debounceSeconds"_qs, debounceSeconds}});
}

// A manifest "<id>" named "<Name>" with these commands, capabilities and triggers.
inline QJsonObject manifest(const QString& id, const QJsonArray& commands,
                            const QStringList& capabilities = {}, const QJsonArray& triggers = {},
                            const QJsonArray& settings = {}) {
    return QJsonObject{{u"id"_qs, id},
                       {u"name"_qs, u"Plugin "_qs + id},
                       {u"version"_qs, u"1.0"_qs},
                       {u"commands"_qs, commands},
                       {u"capabilities"_qs, QJsonArray::fromStringList(capabilities)},
                       {u"triggers"_qs, triggers},
                       {u"settings"_qs, settings}};
}

// One plugin "<id>" with command "go" and one automation "auto" on that command.
inline QJsonObject automationManifest(const QString& id, const QJsonObject& automationTrigger,
                                      const QStringList& extraCapabilities = {}) {
    return manifest(id, {command(u"go"_qs, u"Go"_qs)}, QStringList{u"automation"_qs} + extraCapabilities,
                    {automationTrigger});
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// A package folder of the manifest with its entrypoint run.sh; returns the folder.
inline QString writePackageFolder(const QString& folder, const QJsonObject& manifestObject,
                                  const QByteArray& script = "exit 0\n") {
    QDir().mkpath(folder);
    writeFile(folder + u"/tavrine-plugin.json"_qs, jsonText(manifestObject, JsonStyle::pretty));
    writeFile(folder + u"/run.sh"_qs, script);
    return folder;
}

class PluginManagerTest : public ::testing::Test {
protected:
    PluginManagerTest() {
        clock->time = mayFirstAtTen;
        runner->setCompletion(ScriptedPluginRunner::Completion::whenReleased);
    }
    ~PluginManagerTest() override {
        if (manager) {
            manager->cancelAllRuns();
            runner->releaseAll();
            waitUntil([&] { return !manager->hasRunningCommands() && !manager->isSavingHistory(); });
        }
    }

    QString rootPath() const { return home.filePath(u"Plugins"_qs); }
    QString sourcePath(const QString& id) const { return home.filePath(u"sources/"_qs + id); }

    // A manager on the plugin root, as a start of the application makes one.
    PluginManager& open(bool engineEnabled = true) {
        manager.reset();
        manager = std::make_unique<PluginManager>(rootPath(), engineEnabled, runner, clock,
                                                  [this] { return u"ID-"_qs + QString::number(++lastID); });
        waitForHistory();
        manager->setLibraryWriteHook([this](const InstalledPlugin& plugin, const PluginRunContext& context,
                                            const PluginRunRecord& record) {
            libraryWrites.push_back({plugin.id(), context, record});
        });
        return *manager;
    }

    // Writes a package folder for the manifest; returns its path.
    QString writePackage(const QJsonObject& manifestObject, const QByteArray& script = "exit 0\n") {
        return writePackageFolder(sourcePath(manifestObject.value(u"id"_qs).toString()), manifestObject,
                                  script);
    }

    InstalledPlugin install(const QJsonObject& manifestObject) {
        return manager->install(writePackage(manifestObject));
    }
    // Installed, approved and enabled.
    InstalledPlugin installApproved(const QJsonObject& manifestObject) {
        const InstalledPlugin plugin = install(manifestObject);
        manager->trustAndEnable(plugin.id());
        return installed(plugin.id());
    }
    InstalledPlugin installed(const QString& id) const {
        for (const InstalledPlugin& plugin : manager->plugins())
            if (plugin.id() == id)
                return plugin;
        ADD_FAILURE() << "not installed: " << id.toStdString();
        return {};
    }
    // Installed, approved, and its automation "auto" switched on.
    void installAutomation(const QJsonObject& manifestObject,
                           const std::optional<QString>& library = std::optional<QString>(u"/library"_qs)) {
        const QString id = manifestObject.value(u"id"_qs).toString();
        install(manifestObject);
        manager->trustAndEnable(id);
        manager->setAutomationEnabled(id, u"auto"_qs, true, library, clock->time, berlin());
    }

    // The state of automation "<pluginID>:auto".
    PluginAutomationState state(const QString& pluginID, const QString& triggerID = u"auto"_qs) const {
        return manager->automationState(pluginID, triggerID).value_or(PluginAutomationState());
    }

    // Waits for every run to have ended and been recorded.
    void settle() {
        ASSERT_TRUE(waitUntil([&] { return !manager->hasRunningCommands(); }));
        turnEventLoop();
        waitForHistory();
    }
    // Waits until the history file has been read or written and the list published.
    void waitForHistory() {
        ASSERT_TRUE(waitUntil([&] { return !manager->isSavingHistory(); }));
    }
    // Releases the runs held by the runner (their scripted records) and waits for them.
    void finishRuns() {
        turnEventLoop();
        runner->releaseAll();
        settle();
    }

    void advance(double seconds) { clock->time += seconds; }
    void processDue(const std::optional<QString>& library = std::optional<QString>(u"/library"_qs)) {
        manager->processDueAutomations(library, clock->time, berlin());
    }

    QTemporaryDir home;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    std::shared_ptr<ScriptedPluginRunner> runner = std::make_shared<ScriptedPluginRunner>();
    int lastID = 0;
    // What the library-write hook was handed.
    struct LibraryWrite {
        QString pluginID;
        PluginRunContext context;
        PluginRunRecord record;
    };
    std::vector<LibraryWrite> libraryWrites;
    std::unique_ptr<PluginManager> manager;
};

// The library folder the automations run for.
inline const std::optional<QString> chosenLibrary = u"/library"_qs;

// The app-launch event `id`.
inline PluginEventContext appLaunch(const QString& id) {
    PluginEventContext event;
    event.id = id;
    event.origin = u"app-launch"_qs;
    return event;
}

} // namespace tavrine::testing
