// Switching automations on and off, and schedule overrides.

#include "PluginManagerTestSupport.h"

namespace tavrine::testing {
namespace {

using SwitchesTest = PluginManagerTest;

// The two triggers differ in when they get an attempt time: a scheduled one has it as soon as it
// is switched on, an app-launch one waits for the event even though its delay of 5 seconds is
// known.
TEST_F(SwitchesTest, OnAndOffLeaveTheirMarks) {
    open();
    installAutomation(automationManifest(u"launcher"_qs, appLaunchTrigger(u"auto"_qs, u"go"_qs, 5)));
    EXPECT_TRUE(state(u"launcher"_qs).enabled);
    EXPECT_EQ(state(u"launcher"_qs).lastMessage, u"Ready"_qs);
    EXPECT_FALSE(state(u"launcher"_qs).nextAttemptAt) << "it waits for the next app launch";

    installAutomation(
        automationManifest(u"timer"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 15 minutes"_qs)));
    // The first attempt lies a whole interval after the moment of switching on, here 15 * 60 = 900
    // seconds, not at once.
    EXPECT_EQ(state(u"timer"_qs).nextAttemptAt, mayFirstAtTen + 15 * 60);
    EXPECT_EQ(manager->enabledAutomationCount(), 2);

    // No library is given: switching off accepts that, while switching on without one is refused.
    manager->setAutomationEnabled(u"timer"_qs, u"auto"_qs, false, std::nullopt, clock->time, berlin());
    EXPECT_FALSE(state(u"timer"_qs).enabled);
    EXPECT_EQ(state(u"timer"_qs).lastMessage, u"Disabled by user."_qs);
    EXPECT_FALSE(state(u"timer"_qs).nextAttemptAt);
    // A fresh registry reads the file again, so equality shows that the call itself stored the
    // change and that disk and memory hold the same list in the same order.
    EXPECT_EQ(PluginRegistry(rootPath()).loadAutomationStates(), manager->automationStates()) << "saved";

    // This switches the plugin, not its automation. The timer is already off, so the one still
    // counted is the launcher, whose own switch survives the suspension.
    manager->setEnabled(u"launcher"_qs, false);
    EXPECT_EQ(manager->enabledAutomationCount(), 1) << "a suspended automation still counts";
    // An unknown trigger gives an empty result here, whereas switching one on throws an error.
    EXPECT_FALSE(manager->automationState(u"launcher"_qs, u"missing"_qs));
}

TEST_F(SwitchesTest, SwitchingOnIsRefusedUntilEverythingItNeedsIsThere) {
    open();
    install(
        manifest(u"reader"_qs, {command(u"go"_qs)}, {u"automation"_qs, u"library.read"_qs},
                 {libraryTrigger(u"auto"_qs, u"go"_qs, 30), trigger(u"by-hand"_qs, u"manual"_qs, u"go"_qs)}));
    // The error text stands for the outcome: errorOf returns the message of what was thrown, or
    // "(no error)" when the call went through.
    const auto switchOn = [&](const QString& triggerID, const std::optional<QString>& folder) {
        return errorOf([&] {
            manager->setAutomationEnabled(u"reader"_qs, triggerID, true, folder, clock->time, berlin());
        });
    };
    EXPECT_EQ(switchOn(u"auto"_qs, chosenLibrary), u"Enable this plugin before running it."_qs);
    // The plugin is still disabled at this point, yet the answer is about the trigger. Its
    // existence and its kind are therefore checked before the plugin's own state, and the manual
    // trigger below shows the same.
    EXPECT_EQ(switchOn(u"nope"_qs, chosenLibrary), u"Trigger nope was not found."_qs);
    EXPECT_EQ(switchOn(u"by-hand"_qs, chosenLibrary), u"Manual triggers are not unattended automations."_qs);
    manager->trustAndEnable(u"reader"_qs);
    // The missing library is reported only once the plugin is enabled, so this step has to follow
    // trustAndEnable.
    EXPECT_EQ(switchOn(u"auto"_qs, std::nullopt), u"Choose a library before running this plugin."_qs);
    EXPECT_EQ(errorOf([&] {
                  manager->setAutomationEnabled(u"gone"_qs, u"auto"_qs, true, chosenLibrary, clock->time,
                                                berlin());
              }),
              u"Plugin gone is not installed."_qs);
    // None of the refusals above may leave the switch on; the successful call comes only after
    // this check.
    EXPECT_FALSE(state(u"reader"_qs).enabled);
    EXPECT_EQ(switchOn(u"auto"_qs, chosenLibrary), u"(no error)"_qs);

    manager->setEngineEnabled(false, clock->time, berlin());
    EXPECT_EQ(switchOn(u"auto"_qs, chosenLibrary),
              u"Turn on the Plugin Engine in Settings before using plugins or automations."_qs);
    // The engine is off and no library is given, both of which block switching on. The way to off
    // stays open regardless.
    manager->setAutomationEnabled(u"reader"_qs, u"auto"_qs, false, std::nullopt, clock->time, berlin());
    EXPECT_FALSE(state(u"reader"_qs).enabled) << "switching off works with the engine off";
}

TEST_F(SwitchesTest, SchedulesAreOverriddenAndRestored) {
    open();
    install(automationManifest(u"timer"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 15 minutes"_qs)));
    // This plugin is never enabled, yet the error expected further down names its trigger kind,
    // not its disabled state.
    install(automationManifest(u"launcher"_qs, appLaunchTrigger(u"auto"_qs, u"go"_qs, 0)));
    manager->trustAndEnable(u"timer"_qs);
    const PluginAutomationSchedule hourly = PluginAutomationSchedule::interval(60);
    // The override is set while the automation is still off. It is stored at once but arms
    // nothing; switching on later picks it up.
    manager->setAutomationSchedule(u"timer"_qs, u"auto"_qs, hourly, clock->time, berlin());
    EXPECT_EQ(state(u"timer"_qs).scheduleOverride, hourly);
    EXPECT_FALSE(state(u"timer"_qs).nextAttemptAt) << "an automation that is off keeps its attempt";

    manager->setAutomationEnabled(u"timer"_qs, u"auto"_qs, true, chosenLibrary, clock->time, berlin());
    // 3600 seconds come from the hourly override; the declared schedule would have given 900.
    EXPECT_EQ(state(u"timer"_qs).nextAttemptAt, mayFirstAtTen + 3600) << "the override applies";
    // Moving the clock tells apart the two possible bases: counted from now the restored schedule
    // gives 60 + 900 = 960 seconds after the start, counted from the switching on it would give
    // 900.
    advance(60);
    manager->setAutomationSchedule(u"timer"_qs, u"auto"_qs, std::nullopt, clock->time, berlin());
    EXPECT_FALSE(state(u"timer"_qs).scheduleOverride);
    EXPECT_EQ(state(u"timer"_qs).nextAttemptAt, mayFirstAtTen + 60 + 15 * 60)
        << "back to the declared schedule";
    EXPECT_EQ(state(u"timer"_qs).lastMessage, u"Ready"_qs);

    EXPECT_EQ(errorOf([&] {
                  manager->setAutomationSchedule(u"launcher"_qs, u"auto"_qs, hourly, clock->time, berlin());
              }),
              u"Only scheduled automations have a schedule."_qs);
    manager->setEngineEnabled(false, clock->time, berlin());
    // The override is already gone, so this call would change nothing, and it is refused all the
    // same while the engine is off.
    EXPECT_EQ(errorOf([&] {
                  manager->setAutomationSchedule(u"timer"_qs, u"auto"_qs, std::nullopt, clock->time,
                                                 berlin());
              }),
              u"Turn on the Plugin Engine in Settings before using plugins or automations."_qs);
}

TEST_F(SwitchesTest, OffStopsTheAutomationsOwnRunAndForgetsItsWaitingEvent) {
    open();
    installAutomation(automationManifest(u"watcher"_qs, libraryTrigger(u"auto"_qs, u"go"_qs, 30)));
    PluginEventContext change;
    change.id = u"E1"_qs;
    change.origin = u"user"_qs;
    manager->emitAutomations(PluginTriggerEvent::libraryChanged, change, chosenLibrary, clock->time,
                             berlin());
    EXPECT_EQ(state(u"watcher"_qs).lastMessage, u"Waiting for the library quiet period."_qs);
    // Off and on again at the same instant: the new switch must not inherit the waiting event,
    // whose attempt would have been due 30 seconds after the change.
    manager->setAutomationEnabled(u"watcher"_qs, u"auto"_qs, false, chosenLibrary, clock->time, berlin());
    manager->setAutomationEnabled(u"watcher"_qs, u"auto"_qs, true, chosenLibrary, clock->time, berlin());
    advance(60);
    processDue();
    // The event loop gets a turn before the check, so that an empty list means no run at all and
    // not one that has yet to reach the runner.
    turnEventLoop();
    EXPECT_TRUE(runner->calls().isEmpty()) << "the change seen before switching off does not run";

    // A run by hand of the automation's command goes on; the automation's own run is stopped.
    manager->run(u"watcher"_qs, u"go"_qs, PluginTriggerEvent::manual, u"R-hand"_qs, {}, {}, chosenLibrary);
    manager->setAutomationEnabled(u"watcher"_qs, u"auto"_qs, false, chosenLibrary, clock->time, berlin());
    turnEventLoop();
    // The runner keeps a run open until finishRuns, so the run by hand is still listed here unless
    // switching off had stopped it.
    EXPECT_EQ(runner->heldRunIDs(), QStringList{u"R-hand"_qs});
    finishRuns();

    manager->setAutomationEnabled(u"watcher"_qs, u"auto"_qs, true, chosenLibrary, clock->time, berlin());
    change.id = u"E2"_qs;
    manager->emitAutomations(PluginTriggerEvent::libraryChanged, change, chosenLibrary, clock->time,
                             berlin());
    // Exactly the quiet period of 30 seconds: an attempt is due when the clock reaches it, not
    // only after.
    advance(30);
    processDue();
    turnEventLoop();
    ASSERT_EQ(runner->heldRunIDs().size(), 1);
    manager->setAutomationEnabled(u"watcher"_qs, u"auto"_qs, false, chosenLibrary, clock->time, berlin());
    settle();
    // The newest run comes first in the history. The finished run by hand is in there too, and the
    // event id below shows that this entry is the automation's.
    EXPECT_EQ(manager->history().front().status, PluginRunStatus::cancelled);
    EXPECT_EQ(manager->history().front().eventID, u"E2"_qs);
}

} // namespace
} // namespace tavrine::testing
