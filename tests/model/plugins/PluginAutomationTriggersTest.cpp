// App-launch and library-changed events, and the due check.

#include "PluginManagerTestSupport.h"

namespace tavrine::testing {
namespace {

using TriggersTest = PluginManagerTest;

// The origin follows from the last argument: an empty list makes a user's change, while
// {"plugin-a"} makes a plugin's change with plugin-a as its direct origin and the whole list as
// its chain.
PluginEventContext libraryChange(const QString& id, const QStringList& paths = {}, qint64 depth = 0,
                                 const QStringList& originPlugins = {}) {
    PluginEventContext event;
    event.id = id;
    event.origin = originPlugins.isEmpty() ? u"user"_qs : u"plugin"_qs;
    event.changedPaths = paths;
    event.causalDepth = depth;
    if (!originPlugins.isEmpty()) {
        event.originPluginID = originPlugins.front();
        event.originPluginIDs = originPlugins;
    }
    return event;
}

// The event the runner was handed for the run of `pluginID`, the last one.
std::optional<PluginEventContext> eventRunFor(const ScriptedPluginRunner& runner, const QString& pluginID) {
    std::optional<PluginEventContext> event;
    // There is no early exit, so a later run replaces an earlier one. The result stays empty when
    // the plugin never ran, which callers must rule out before they read it.
    for (const ScriptedPluginRunner::Call& call : runner.calls())
        if (call.context.pluginID == pluginID)
            event = call.context.event;
    return event;
}

TEST_F(TriggersTest, EventsDeeperThanThreeArmNothing) {
    open();
    installAutomation(automationManifest(u"watcher"_qs, libraryTrigger(u"auto"_qs, u"go"_qs, 5)));
    // Saving would fail now: a deep event must not even try.
    const QString states = PluginRegistry(rootPath()).automationsFilePath();
    // A folder takes the place of the states file, so any attempt to save throws. The emission
    // below passes without an error only because depth 4 is turned away before anything is
    // written.
    QFile::remove(states);
    QDir().mkpath(states);
    manager->emitAutomations(PluginTriggerEvent::libraryChanged, libraryChange(u"E4"_qs, {}, 4),
                             chosenLibrary, clock->time, berlin());
    EXPECT_EQ(state(u"watcher"_qs).lastMessage, u"Ready"_qs);
    // The folder has to go before the next emission, which does arm the automation and must be
    // able to save.
    QDir().rmdir(states);

    // Depth 3 is the deepest that still counts: it arms the automation with its quiet period of 5
    // seconds.
    manager->emitAutomations(PluginTriggerEvent::libraryChanged, libraryChange(u"E3"_qs, {}, 3),
                             chosenLibrary, clock->time, berlin());
    EXPECT_EQ(state(u"watcher"_qs).lastMessage, u"Waiting for the library quiet period."_qs);
    EXPECT_EQ(state(u"watcher"_qs).nextAttemptAt, clock->time + 5);

    // Scheduled events are not accepted from outside; they arise in the due check. The call throws
    // instead of quietly doing nothing.
    EXPECT_EQ(errorOf([&] {
                  manager->emitAutomations(PluginTriggerEvent::scheduled, libraryChange(u"S"_qs),
                                           chosenLibrary, clock->time, berlin());
              }),
              u"Use the scheduler for scheduled automations."_qs);
}

TEST_F(TriggersTest, APluginsOwnWritesNeverArmItsOwnAutomations) {
    open();
    installAutomation(automationManifest(u"plugin-a"_qs, libraryTrigger(u"auto"_qs, u"go"_qs, 30)));
    installAutomation(automationManifest(u"plugin-b"_qs, libraryTrigger(u"auto"_qs, u"go"_qs, 30)));
    // A user's change arms both plugins for 30 seconds after the start.
    manager->emitAutomations(PluginTriggerEvent::libraryChanged, libraryChange(u"E1"_qs, {u"b.md"_qs}, 0),
                             chosenLibrary, clock->time, berlin());
    advance(10);
    // Ten seconds later plugin-a writes. Only plugin-b is pushed back, to 10 + 30 = 40 seconds;
    // plugin-a keeps its attempt at 30.
    manager->emitAutomations(PluginTriggerEvent::libraryChanged,
                             libraryChange(u"E2"_qs, {u"a.md"_qs}, 2, {u"plugin-a"_qs}), chosenLibrary,
                             clock->time, berlin());
    EXPECT_EQ(state(u"plugin-a"_qs).nextAttemptAt, mayFirstAtTen + 30) << "A's own write left A as it was";
    EXPECT_EQ(state(u"plugin-b"_qs).nextAttemptAt, mayFirstAtTen + 40);
    // The clock now stands at 40 seconds, where both are due, so one pass launches the two with
    // different events.
    advance(30);
    processDue();
    turnEventLoop();
    const std::optional<PluginEventContext> merged = eventRunFor(*runner, u"plugin-b"_qs);
    ASSERT_TRUE(merged);
    // A merged event takes its id and origin from the later change, but its paths from both,
    // sorted and not in order of arrival.
    EXPECT_EQ(merged->id, u"E2"_qs);
    EXPECT_EQ(merged->origin, u"plugin"_qs);
    EXPECT_EQ(merged->originPluginIDs, QStringList{u"plugin-a"_qs});
    EXPECT_EQ(merged->causalDepth, 2);
    EXPECT_EQ(merged->changedPaths, (QStringList{u"a.md"_qs, u"b.md"_qs}));
    // Plugin-a runs for the user's change alone; the event it caused itself has not been merged
    // into its own.
    EXPECT_EQ(eventRunFor(*runner, u"plugin-a"_qs)->id, u"E1"_qs);
}

TEST_F(TriggersTest, ABurstOfChangesGivesOneRunAfterTheLastQuietPeriod) {
    open();
    installAutomation(automationManifest(u"watcher"_qs, libraryTrigger(u"auto"_qs, u"go"_qs, 30)));
    const Timestamp start = clock->time;
    // The changes come at 0, 10 and 20 seconds, and each moves the attempt to 30 seconds after
    // itself: 30, 40, then 50. The names arrive unsorted, so that the sorted list at the end can't
    // be mere order of arrival.
    for (const QString& path : {u"c.md"_qs, u"a.md"_qs, u"b.md"_qs}) {
        manager->emitAutomations(PluginTriggerEvent::libraryChanged, libraryChange(u"E-"_qs + path, {path}),
                                 chosenLibrary, clock->time, berlin());
        advance(10);
        // The last of these checks happens at 30 seconds, when the attempt set by the first change
        // would have been due. It must start nothing, because later changes have moved it.
        processDue();
    }
    EXPECT_EQ(state(u"watcher"_qs).nextAttemptAt, start + 50);
    // One second short of the attempt nothing may run; at 50 exactly it does.
    clock->time = start + 49;
    processDue();
    turnEventLoop();
    EXPECT_TRUE(runner->calls().isEmpty());
    clock->time = start + 50;
    processDue();
    turnEventLoop();
    ASSERT_EQ(runner->calls().size(), 1);
    const PluginEventContext event = *runner->calls().front().context.event;
    EXPECT_EQ(event.id, u"E-b.md"_qs);
    EXPECT_EQ(event.changedPaths, (QStringList{u"a.md"_qs, u"b.md"_qs, u"c.md"_qs}));
    EXPECT_EQ(state(u"watcher"_qs).lastMessage, u"Queued"_qs);
    EXPECT_EQ(state(u"watcher"_qs).lastAttemptAt, start + 50);
    // A library trigger has no next time of its own: once launched, it waits for another change.
    EXPECT_FALSE(state(u"watcher"_qs).nextAttemptAt);
}

TEST_F(TriggersTest, TheAppLaunchEventArmsEachAutomationOncePerProcess) {
    open();
    installAutomation(automationManifest(u"at-once"_qs, appLaunchTrigger(u"auto"_qs, u"go"_qs, 0)));
    installAutomation(automationManifest(u"later"_qs, appLaunchTrigger(u"auto"_qs, u"go"_qs, 20)));
    manager->emitAutomations(PluginTriggerEvent::appLaunch, appLaunch(u"L1"_qs), chosenLibrary, clock->time,
                             berlin());
    turnEventLoop();
    EXPECT_EQ(runner->heldRunIDs().size(), 1) << "no delay: launched inside the emitting call";
    EXPECT_EQ(state(u"later"_qs).lastMessage, u"Waiting for app-launch delay."_qs);

    // The first run's start re-hashed its plugin and reconciled every state: the armed one keeps its
    // attempt, or it would never run in this process.
    EXPECT_EQ(state(u"later"_qs).nextAttemptAt, mayFirstAtTen + 20);
    // The second emission comes while one automation has already run and the other is still
    // waiting. It must neither start the first again nor replace the waiting event of the second.
    manager->emitAutomations(PluginTriggerEvent::appLaunch, appLaunch(u"L2"_qs), chosenLibrary, clock->time,
                             berlin());
    finishRuns();
    advance(20);
    processDue();
    finishRuns();
    // One run for each automation. A second arming of the undelayed one would make three.
    ASSERT_EQ(runner->calls().size(), 2);
    EXPECT_EQ(eventRunFor(*runner, u"later"_qs)->id, u"L1"_qs) << "the second emission armed nothing";
}

TEST_F(TriggersTest, MissedOccurrencesRunOnceForTheFirstOfThem) {
    open();
    installAutomation(
        automationManifest(u"timer"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 1 hour"_qs)));
    // The manager is destroyed before the next open, since a second one on the same root would get
    // no job ledger.
    manager.reset();
    advance(3 * 3600 + 30 * 60); // the application was closed for hours
    open();
    EXPECT_EQ(state(u"timer"_qs).nextAttemptAt, mayFirstAtTen + 3600) << "the stored attempt is kept";
    processDue();
    turnEventLoop();
    ASSERT_EQ(runner->calls().size(), 1);
    // Three occurrences passed, 1, 2 and 3 hours after the start. They collapse into a single run,
    // which carries the time of the first and not that of the launch.
    EXPECT_EQ(runner->calls().front().context.event->scheduledFor, mayFirstAtTen + 3600);
    EXPECT_EQ(runner->calls().front().context.event->origin, u"schedule"_qs);
    // The key joins plugin, trigger, event kind and the occurrence in milliseconds. It depends on
    // the planned time and not on the clock, so a late launch gives the same key as a punctual
    // one.
    EXPECT_EQ(manager->recentJobs().front().dedupeKey,
              u"timer:auto:scheduled:"_qs + QString::number(qint64(mayFirstAtTen + 3600) * 1000));
    // The next attempt is 3.5 + 1 = 4.5 hours after the start; the hours in between are not caught
    // up.
    EXPECT_EQ(state(u"timer"_qs).nextAttemptAt, clock->time + 3600) << "then the schedule goes on from now";
}

TEST_F(TriggersTest, AnEventThatDidNotSurviveTheRestartRunsNothing) {
    open();
    installAutomation(automationManifest(u"watcher"_qs, libraryTrigger(u"auto"_qs, u"go"_qs, 30)));
    manager->emitAutomations(PluginTriggerEvent::libraryChanged, libraryChange(u"E1"_qs), chosenLibrary,
                             clock->time, berlin());
    manager.reset();
    // Stored while it waited, its attempt comes back without its event (events live in memory).
    PluginRegistry registry(rootPath());
    QList<PluginAutomationState> states = registry.loadAutomationStates();
    // The attempt is written by hand into the stored state, and the clock then moves past it, so
    // that only the missing event can keep the automation from running.
    states[0].nextAttemptAt = clock->time + 30;
    registry.saveAutomationStates(states);
    open();
    advance(60);
    processDue();
    turnEventLoop();
    EXPECT_TRUE(runner->calls().isEmpty());
    // The attempt is cleared although nothing ran, so later checks do not come back to it.
    EXPECT_FALSE(state(u"watcher"_qs).nextAttemptAt);
}

TEST_F(TriggersTest, ASwitchedOffAutomationIsNeverLaunched) {
    open();
    installAutomation(
        automationManifest(u"timer"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 1 hour"_qs)));
    manager.reset();
    PluginRegistry registry(rootPath());
    QList<PluginAutomationState> states = registry.loadAutomationStates();
    states[0].enabled = false;
    // An attempt 60 seconds in the past is plainly due, which leaves the switch as the one thing
    // that holds the launch back.
    states[0].nextAttemptAt = mayFirstAtTen - 60;
    registry.saveAutomationStates(states);
    open();
    processDue();
    turnEventLoop();
    EXPECT_TRUE(runner->calls().isEmpty());
}

// Each launch of a pass replaces the state list (its run re-hashes the plugin and reconciles every
// state): what the pass writes afterwards must reach the states as they are then.
TEST_F(TriggersTest, ADuePassWhoseLaunchesReplaceTheStatesMovesEachAutomationOn) {
    open();
    // All three share one schedule and fall due in the same second, so a single pass has to launch
    // three times, with the states replaced in between.
    for (const QString& id : {u"alpha"_qs, u"beta"_qs, u"gamma"_qs})
        installAutomation(
            automationManifest(id, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 15 minutes"_qs)));
    advance(15 * 60);
    processDue();
    turnEventLoop();
    EXPECT_EQ(runner->heldRunIDs().size(), 3);
    for (const QString& id : {u"alpha"_qs, u"beta"_qs, u"gamma"_qs}) {
        EXPECT_EQ(state(id).lastAttemptAt, clock->time) << id.toStdString();
        EXPECT_EQ(state(id).lastMessage, u"Queued"_qs);
        EXPECT_EQ(state(id).nextAttemptAt, clock->time + 15 * 60);
    }
    // Nothing is lost or doubled on disk by the replacements.
    EXPECT_EQ(PluginRegistry(rootPath()).loadAutomationStates().size(), 3);
    finishRuns();
}

TEST_F(TriggersTest, EveryDueCheckEndsBySaving) {
    open();
    installAutomation(
        automationManifest(u"timer"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 1 hour"_qs)));
    const QString states = PluginRegistry(rootPath()).automationsFilePath();
    // The clock has not moved since the timer was switched on, so its attempt is still an hour
    // away. What fails is the save, which meets a folder where its file should be.
    QFile::remove(states);
    QDir().mkpath(states);
    EXPECT_NE(errorOf([&] { processDue(); }), u"(no error)"_qs)
        << "nothing was due, and it saved all the same";
}

} // namespace
} // namespace tavrine::testing
