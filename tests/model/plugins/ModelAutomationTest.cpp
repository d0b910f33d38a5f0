// The model's plugin actions and its automation loop, over the real plugin manager, ledger and
// registry with a scripted runner, on a clock the test moves.

#include "PluginManagerTestSupport.h"

#include "core/plugins/PluginJobStore.h"

namespace tavrine::testing {
namespace {

// Drives the model's plugin actions and its automation loop with a runner that follows a script
// instead of starting processes. A test calls start() first, which builds the model around the
// fixture's own runner and clock, and then installs automations through the model. The loop wakes
// every 20 real milliseconds but judges what is due by the test clock. Tests therefore move
// clock->time and then wait for the effect to appear in the history, the automation state or the
// runner's list of calls.
class ModelAutomationTest : public ModelTest {
protected:
    ModelAutomationTest() {
        clock->time = mayFirstAtTen;
        options.automationPeriod = std::chrono::milliseconds(20);
        options.pluginEngineEnabled = true;
        options.pluginRootURL = home.filePath(u"Plugins"_qs);
        runner->setCompletion(ScriptedPluginRunner::Completion::immediately);
    }
    // The order matters. The loop stops first so that it launches nothing new, the runs under way
    // are cancelled, and held runs are released so that they can end. Only when the manager has no
    // running command left does teardown go on. A test that never built a model has nothing to
    // wait for.
    ~ModelAutomationTest() override {
        if (model) {
            model->plugins().stopPluginAutomations();
            model->plugins().pluginManager().cancelAllRuns();
            runner->releaseAll();
            waitUntil([&] { return !model->plugins().pluginManager().hasRunningCommands(); });
        }
    }

    // Builds the model with a factory that hands the plugin manager this fixture's runner and
    // clock in place of those from services(). Changes to options, or to the clock that the launch
    // should see, must be made before this call, because creation reads them and the app-launch
    // event goes out during the start.
    AppModel& start() {
        AppServices given = services();
        given.pluginManagerFactory = [this](const QString& root, bool enabled) {
            return std::make_unique<PluginManager>(root, enabled, runner, clock);
        };
        AppModel::Creation creation = AppModel::create(options, given);
        EXPECT_TRUE(creation.error.isEmpty()) << creation.error.toStdString();
        model = std::move(creation.model);
        idle();
        return *model;
    }
    PluginManager& manager() const { return model->plugins().pluginManager(); }

    // Installs through the model's folder chooser, approves, and switches automation "auto" on.
    void installAutomation(const QJsonObject& manifestObject) {
        const QString id = manifestObject.value(u"id"_qs).toString();
        choosers->folder = writePackageFolder(home.filePath(u"sources/"_qs + id), manifestObject, "exit 0\n");
        model->plugins().choosePluginPackage();
        model->plugins().trustAndEnablePlugin(id);
        model->plugins().setPluginAutomationEnabled(id, u"auto"_qs, true);
        // The model's actions report a failure through the last error instead of throwing, so a
        // failed install or approval would otherwise go unnoticed until a later wait ran out.
        ASSERT_FALSE(manager().lastError()) << manager().lastError()->toStdString();
        ASSERT_TRUE(manager().automationState(id, u"auto"_qs)->enabled);
    }

    // The runs the runner was asked for, by plugin.
    QStringList runPlugins() const {
        QStringList ids;
        for (const ScriptedPluginRunner::Call& call : runner->calls())
            ids.append(call.context.pluginID);
        return ids;
    }

    // Moves the clock on and lets the loop see it.
    void advanceAndWait(double seconds, const std::function<bool()>& until) {
        // Nothing here calls the loop. It finds the new time by itself on a later wake-up, so the
        // condition should name something the loop brings about.
        clock->time += seconds;
        ASSERT_TRUE(waitUntil(until));
    }

    std::shared_ptr<ScriptedPluginRunner> runner = std::make_shared<ScriptedPluginRunner>();
};

// Views that show times to come (the schedule editor's preview) count from the model's own clock.
TEST_F(ModelAutomationTest, ViewsReadTheModelsClock) {
    start();
    EXPECT_EQ(model->plugins().clock().now(), mayFirstAtTen);
    clock->time += 90;
    EXPECT_EQ(model->plugins().clock().now(), mayFirstAtTen + 90);
    EXPECT_EQ(model->plugins().clock().calendar(), berlin());
}

// The fixture shortens the period to 20 milliseconds, so the default is read from freshly made
// options.
TEST_F(ModelAutomationTest, TheLoopPeriodIsFifteenSecondsUnlessGiven) {
    EXPECT_EQ(AppModelOptions().automationPeriod, std::chrono::seconds(15));
}

// A start after a crash: the job the last process left running is interrupted, the app-launch event
// runs the app-launch automation once, and the loop runs.
TEST_F(ModelAutomationTest, AStartRecoversJobsAndAnnouncesTheLaunchOnce) {
    {
        // This manager works on the same plugin folder that the model opens later. Its runner
        // holds every run, so the timer's job is still marked as running when the manager goes out
        // of scope.
        auto held = std::make_shared<ScriptedPluginRunner>();
        held->setCompletion(ScriptedPluginRunner::Completion::whenReleased);
        PluginManager earlier(home.filePath(u"Plugins"_qs), true, held, clock);
        for (const auto& [id, trigger] :
             {std::pair{u"launcher"_qs, appLaunchTrigger(u"auto"_qs, u"go"_qs, 0)},
              std::pair{u"timer"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 1 hour"_qs)}}) {
            earlier.install(
                writePackageFolder(home.filePath(u"sources/"_qs + id), automationManifest(id, trigger)));
            earlier.trustAndEnable(id);
            earlier.setAutomationEnabled(id, u"auto"_qs, true, library, clock->time, berlin());
        }
        // Only the timer is launched here. The launcher is switched on but gets no app-launch
        // event until the model starts.
        earlier.runAutomationNow(u"timer"_qs, u"auto"_qs, library, clock->time);
        turnEventLoop();
        ASSERT_EQ(held->heldRunIDs().size(), 1);
    } // the process ends with its run under way
    // Two minutes separate the start of the job from its recovery, so finishedAt shows that the
    // interruption is dated by the new start. The hourly timer is not due yet, which leaves the
    // launcher as the one automation to run.
    clock->time += 120;
    start();
    const QList<PluginJobRecord> jobs =
        PluginJobStore(home.filePath(u"Plugins/automation-jobs.sqlite"_qs)).recentJobs(10);
    const auto interrupted = std::find_if(jobs.cbegin(), jobs.cend(), [](const PluginJobRecord& job) {
        return job.status == PluginJobStatus::interrupted;
    });
    ASSERT_NE(interrupted, jobs.cend());
    EXPECT_EQ(interrupted->message, u"Interrupted while Tavrine was not running."_qs);
    EXPECT_EQ(interrupted->finishedAt, mayFirstAtTen + 120);

    ASSERT_TRUE(waitUntil([&] { return manager().history().size() == 1; }));
    const ScriptedPluginRunner::Call launch = runner->calls().front();
    EXPECT_EQ(launch.context.pluginID, u"launcher"_qs);
    EXPECT_EQ(launch.context.trigger, PluginTriggerEvent::appLaunch);
    EXPECT_EQ(launch.context.event->origin, u"app-launch"_qs);
    EXPECT_EQ(launch.context.event->causalDepth, 0);
    EXPECT_TRUE(model->plugins().isAutomationLoopRunning());

    // Switching the engine off and on sends no second app-launch event.
    model->plugins().setPluginEngineEnabled(false);
    EXPECT_FALSE(model->plugins().isAutomationLoopRunning());
    EXPECT_FALSE(settings->value(PluginsModel::pluginEngineEnabledKey).toBool());
    model->plugins().setPluginEngineEnabled(true);
    EXPECT_TRUE(settings->value(PluginsModel::pluginEngineEnabledKey).toBool());
    EXPECT_TRUE(model->plugins().isAutomationLoopRunning());
    // About five loop periods, enough for a second app-launch run to show up if switching the
    // engine had sent one.
    spin(100);
    EXPECT_EQ(runner->calls().size(), 1);
}

TEST_F(ModelAutomationTest, TheLoopLaunchesWhatBecomesDueAndStopsWhenItFindsTheEngineOff) {
    start();
    installAutomation(
        automationManifest(u"timer"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 15 minutes"_qs)));
    // Several loop periods pass while the test clock stands still, which shows that real time
    // alone makes nothing due.
    spin(100);
    EXPECT_TRUE(runner->calls().isEmpty());
    advanceAndWait(15 * 60, [&] { return manager().history().size() == 1; });
    // The event carries the planned time, 900 seconds after the start. The next attempt is one
    // interval after that, at 1800 seconds.
    EXPECT_EQ(runner->calls().front().context.event->scheduledFor, mayFirstAtTen + 15 * 60);
    EXPECT_EQ(manager().automationState(u"timer"_qs, u"auto"_qs)->nextAttemptAt, mayFirstAtTen + 30 * 60);

    // The model is not told of this change. The loop has to notice on its next wake-up that the
    // engine is off and end itself.
    manager().setEngineEnabled(false, clock->time, berlin()); // not through the model
    ASSERT_TRUE(waitUntil([&] { return !model->plugins().isAutomationLoopRunning(); }));
    EXPECT_TRUE(settings->value(PluginsModel::pluginEngineEnabledKey).isNull()) << "the model saved nothing";
}

TEST_F(ModelAutomationTest, ThreeFailedRunsInARowPauseTheAutomation) {
    start();
    installAutomation(
        automationManifest(u"timer"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 15 minutes"_qs)));
    // The text passed last becomes the run's standard error, which the automation state repeats
    // after the pause notice.
    runner->setScript([](const ScriptedPluginRunner::Call& call) {
        return ScriptedPluginRunner::recordFor(call, PluginRunStatus::failed, 2, {},
                                               u"The server did not answer."_qs);
    });
    // Each step moves the clock by exactly one interval and waits for its record, so every failure
    // is counted before the next occurrence falls due.
    for (qsizetype run = 1; run <= 3; ++run)
        advanceAndWait(15 * 60, [&] { return manager().history().size() == run; });
    const PluginAutomationState state = *manager().automationState(u"timer"_qs, u"auto"_qs);
    EXPECT_FALSE(state.enabled);
    EXPECT_EQ(state.consecutiveFailures, 3);
    EXPECT_EQ(state.lastMessage, u"Paused after 3 consecutive failures. The server did not answer."_qs);
    // The condition is true at once, so this only moves the clock to where a fourth run would be
    // due. The spin below gives the loop time to launch it.
    advanceAndWait(15 * 60, [] { return true; });
    spin(100);
    EXPECT_EQ(runner->calls().size(), 3) << "a paused automation runs no more";
}

// Two plugins that write the library when it changes: each one's write is a change for the other (a
// plugin's own write never runs it). Every write is one cause deeper; the change at depth 4 arms nothing.
TEST_F(ModelAutomationTest, ALibraryWriteChainStopsAtDepthThree) {
    start();
    chooseLibrary();
    installAutomation(
        automationManifest(u"writer-a"_qs, libraryTrigger(u"auto"_qs, u"go"_qs, 5), {u"library.write"_qs}));
    // Each run writes a file named after its own run ID, so every run adds a new file and is a
    // real change to the library.
    runner->setScript([&](const ScriptedPluginRunner::Call& call) {
        writeEntry(*call.context.libraryPath, call.context.runID + u".md"_qs, call.context.runID);
        return ScriptedPluginRunner::recordFor(call, PluginRunStatus::succeeded, 0);
    });
    // The user changes the library: a rescan finds the change and hands it to the engine.
    writeEntry(library, u"by-hand.md"_qs, u"by hand"_qs);
    model->library().rescan(LibraryRescanReason::manual());
    idle();
    // The second writer is installed only after the user's change has been announced. Installed
    // earlier, it would have been armed by that change too, and the chain would have started with
    // two runs instead of one.
    installAutomation(
        automationManifest(u"writer-b"_qs, libraryTrigger(u"auto"_qs, u"go"_qs, 5), {u"library.write"_qs}));
    // Each link: the armed writer's quiet period passes, the loop runs it, and its write is indexed
    // and announced, arming the other writer (up to depth 3).
    const QStringList writers = {u"writer-a"_qs, u"writer-b"_qs};
    // Link 0 runs writer-a for the user's change at depth 0, and its write at depth 1 arms
    // writer-b. Links 1 and 2 go on in the same way. In link 3 writer-b runs at depth 3, and its
    // write would be depth 4, where the chain ends.
    for (qsizetype link = 0; link < 4; ++link) {
        const QString armed = writers[link % 2];
        ASSERT_EQ(manager().automationState(armed, u"auto"_qs)->nextAttemptAt, clock->time + 5) << link;
        // Read before the clock moves, so that a higher number afterwards comes from the indexing
        // that follows this link's write. Without that wait the next link could look for an armed
        // writer too early.
        const qsizetype counts = engine->callCount(u"count"_qs);
        clock->time += 5;
        ASSERT_TRUE(waitUntil([&] { return manager().history().size() == link + 1; }));
        ASSERT_TRUE(waitUntil([&] { return engine->callCount(u"count"_qs) > counts; }));
        idle();
    }
    for (const QString& writer : writers)
        EXPECT_FALSE(manager().automationState(writer, u"auto"_qs)->nextAttemptAt)
            << writer.toStdString() << ": the change at depth 4 armed it";
    QList<qint64> depths;
    for (const ScriptedPluginRunner::Call& call : runner->calls())
        depths.append(call.context.event->causalDepth);
    EXPECT_EQ(runPlugins(), (QStringList{u"writer-a"_qs, u"writer-b"_qs, u"writer-a"_qs, u"writer-b"_qs}));
    EXPECT_EQ(depths, (QList<qint64>{0, 1, 2, 3}));
    // The origin names only the plugin whose write caused this run, not every plugin earlier in
    // the chain.
    EXPECT_EQ(runner->calls().last().context.event->originPluginIDs, QStringList{u"writer-a"_qs});
    EXPECT_EQ(manager().history().size(), 4);
}

// The folder watch sees a plugin's writes while its run is under way. They are the plugin's: announced
// by its run's rescan, they arm the other plugin's automation one cause deeper, never its own.
TEST_F(ModelAutomationTest, WritesTheWatchSeesDuringARunAreThePluginsOwn) {
    start();
    chooseLibrary();
    // The writer listens for library changes as well. Without its own automation the test could
    // not show that a plugin's write leaves that plugin unarmed.
    installAutomation(
        automationManifest(u"writer"_qs, libraryTrigger(u"auto"_qs, u"go"_qs, 5), {u"library.write"_qs}));
    installAutomation(automationManifest(u"reader"_qs, libraryTrigger(u"auto"_qs, u"go"_qs, 5)));
    runner->setCompletion(ScriptedPluginRunner::Completion::whenReleased);
    model->plugins().runPlugin(u"writer"_qs, u"go"_qs);
    turnEventLoop();
    ASSERT_EQ(runner->heldRunIDs().size(), 1);
    // Taken before the file is written, so a higher count proves that the watch has walked the
    // folder since then. Only after that does an unarmed reader mean anything.
    const std::int64_t walks = model->library().watch().walkCount();
    writeEntry(library, u"written.md"_qs, u"Written"_qs);
    ASSERT_TRUE(waitUntil([&] { return model->library().watch().walkCount() > walks; }));
    idle();
    EXPECT_FALSE(manager().automationState(u"reader"_qs, u"auto"_qs)->nextAttemptAt)
        << "announced before the run ended";

    runner->releaseAll();
    ASSERT_TRUE(waitUntil(
        [&] { return manager().automationState(u"reader"_qs, u"auto"_qs)->nextAttemptAt.has_value(); }));
    idle();
    EXPECT_FALSE(manager().automationState(u"writer"_qs, u"auto"_qs)->nextAttemptAt) << "its own write";
    // Must come before the clock moves, or the reader's run would be held as the writer's was.
    runner->setCompletion(ScriptedPluginRunner::Completion::immediately);
    clock->time += 5;
    // The writer's run by hand is the first call, so the second one is the reader's automation.
    ASSERT_TRUE(waitUntil([&] { return runner->calls().size() == 2; }));
    const PluginEventContext event = *runner->calls().back().context.event;
    EXPECT_EQ(runner->calls().back().context.pluginID, u"reader"_qs);
    EXPECT_EQ(event.origin, u"plugin"_qs);
    EXPECT_EQ(event.originPluginIDs, QStringList{u"writer"_qs});
    // The run by hand had no causing event, so its write counts as one cause deep.
    EXPECT_EQ(event.causalDepth, 1);
}

TEST_F(ModelAutomationTest, PluginActionsReportFailuresInTheLastErrorAndNeverThrow) {
    start();
    // A chooser that returns no folder stands for a cancelled dialog: the request is made and
    // nothing is installed.
    choosers->folder = std::nullopt;
    model->plugins().choosePluginPackage();
    EXPECT_TRUE(manager().plugins().isEmpty());
    EXPECT_EQ(choosers->requests.back(), u"Choose Plugin Folder/Install"_qs);

    model->plugins().trustAndEnablePlugin(u"missing"_qs);
    EXPECT_EQ(manager().lastError(), u"Plugin missing is not installed."_qs);

    choosers->folder = writePackageFolder(home.filePath(u"sources/reader"_qs),
                                          manifest(u"reader"_qs, {command(u"go"_qs)}, {u"library.read"_qs}));
    model->plugins().choosePluginPackage();
    EXPECT_FALSE(manager().lastError());
    EXPECT_EQ(manager().lastNotice(), u"Installed Plugin reader. Review its access before enabling it."_qs);
    model->plugins().trustAndEnablePlugin(u"reader"_qs);

    // The plugin asks for library.read and no library has been chosen yet, so the run is refused
    // before it reaches the runner.
    model->plugins().runPlugin(u"reader"_qs, u"go"_qs);
    EXPECT_EQ(manager().lastError(), u"Choose a library before running this plugin."_qs);
    // Cleared so that the check after the unknown plugin cannot meet the error left by the run
    // before.
    manager().setLastError(std::nullopt);
    model->plugins().runPlugin(u"unknown"_qs, u"go"_qs);
    EXPECT_FALSE(manager().lastError()) << "an unknown plugin is ignored";
    turnEventLoop();
    EXPECT_TRUE(runner->calls().isEmpty());

    chooseLibrary();
    // Held, so that the first run is still under way when the same command is asked for again.
    runner->setCompletion(ScriptedPluginRunner::Completion::whenReleased);
    model->plugins().runPlugin(u"reader"_qs, u"go"_qs);
    model->plugins().runPlugin(u"reader"_qs, u"go"_qs);
    EXPECT_EQ(manager().lastError(), u"This plugin command is already running."_qs);
    turnEventLoop();
    ASSERT_EQ(runner->calls().size(), 1);
    EXPECT_EQ(runner->calls().front().context.libraryPath, library);
    EXPECT_EQ(runner->calls().front().context.trigger, PluginTriggerEvent::manual);
    runner->releaseAll();

    // The reader's manifest has a command but no trigger, so there is no schedule to change.
    model->plugins().setPluginAutomationSchedule(u"reader"_qs, u"auto"_qs,
                                                 PluginAutomationSchedule::interval(60));
    EXPECT_EQ(manager().lastError(), u"Trigger auto was not found."_qs);
    model->plugins().setPluginEngineEnabled(false);
    model->plugins().setPluginEnabled(u"reader"_qs, true);
    EXPECT_EQ(manager().lastError(),
              u"Turn on the Plugin Engine in Settings before using plugins or automations."_qs);
    model->plugins().updatePluginSetting(u"reader"_qs, u"k"_qs, u"v"_qs);
    EXPECT_EQ(manager().lastError(),
              u"Turn on the Plugin Engine in Settings before using plugins or automations."_qs);
    // The reader has no trigger called auto, as the schedule change above showed, yet the message
    // is about the engine: that check comes before the trigger is looked up.
    model->plugins().runPluginAutomationNow(u"reader"_qs, u"auto"_qs);
    EXPECT_EQ(manager().lastError(),
              u"Turn on the Plugin Engine in Settings before using plugins or automations."_qs);
}

} // namespace
} // namespace tavrine::testing
