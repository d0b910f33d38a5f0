// The Plugins page's rules without widgets: the automation list and its order, the card's status,
// the automation row's switch, status and schedule entries, the consent sheet's summary, the run
// row's texts and the custom schedule editor's verdicts.

#include "PluginManagerTestSupport.h"

#include "model/plugins/AutomationRowState.h"
#include "model/plugins/PluginCardState.h"
#include "model/plugins/PluginPageTexts.h"
#include "model/plugins/ScheduleEditorState.h"

namespace tavrine::testing {
namespace {

// Checks the page's rules on values built in memory: manifests go through the real decoder,
// automation states are filled in by hand, and the derived texts, tints and switches are compared.
// No manager is opened and nothing is written to disk. Many tests change a field of the decoded
// plugin or its state and derive again, which works because the rules take their whole input as
// arguments. An approved plugin is made by copying its own hash and capabilities into the
// approval, so a later change to either would leave the approval behind.
InstalledPlugin pluginOf(const QJsonObject& manifestObject, bool enabled = false, bool approved = false) {
    InstalledPlugin plugin;
    // Encoding to bytes and decoding again gives the plugin the defaults and checks of the real
    // decoder. This must come first, because the approval below copies the decoded capabilities.
    plugin.manifest = decodePluginManifest(jsonText(manifestObject, JsonStyle::compact));
    plugin.contentHash = QString(64, u'a');
    plugin.isEnabled = enabled;
    if (approved) {
        plugin.isTrusted = true;
        plugin.approvedContentHash = plugin.contentHash;
        plugin.approvedCapabilities = plugin.manifest.capabilities;
    }
    return plugin;
}

// Fields not set here keep their defaults: no next attempt, no schedule override and no last
// outcome. Tests rely on that, for instance when a switched-on schedule without a next attempt
// reads "Scheduled".
PluginAutomationState stateOf(const QString& pluginID, const QString& triggerID, bool enabled = false) {
    PluginAutomationState state;
    state.pluginID = pluginID;
    state.triggerID = triggerID;
    state.enabled = enabled;
    return state;
}

// Keeps the order of the list, so a comparison checks the sorting as well as the contents. An id
// joins plugin and trigger, as in "p:zed".
QStringList idsOf(const QList<PluginAutomationDescriptor>& descriptors) {
    QStringList ids;
    for (const PluginAutomationDescriptor& descriptor : descriptors)
        ids.append(descriptor.id());
    return ids;
}

TEST(AutomationDescriptors, SwitchedOnFirstThenByTitleIgnoringCaseKeepingTies) {
    // The trigger helper uses the id as the title, so "sync" and "Sync" differ only in case; the
    // last trigger overwrites its title with an empty one. A case-sensitive sort would put "Sync"
    // ahead of "beta", and an unstable one could swap the two sync triggers.
    const InstalledPlugin plugin = pluginOf(manifest(
        u"p"_qs, {command(u"go"_qs, u"Zulu command"_qs), command(u"other"_qs, u"Alpha command"_qs)},
        {u"automation"_qs},
        {trigger(u"sync"_qs, u"app-launch"_qs, u"go"_qs), trigger(u"Sync"_qs, u"app-launch"_qs, u"go"_qs),
         trigger(u"beta"_qs, u"library-changed"_qs, u"go"_qs),
         trigger(u"zed"_qs, u"scheduled"_qs, u"go"_qs, {{u"schedule"_qs, u"every 15 minutes"_qs}}),
         trigger(u"untitled"_qs, u"app-launch"_qs, u"other"_qs, {{u"title"_qs, u""_qs}})}));
    // Must be fatal, because the fifth trigger is indexed right after it.
    ASSERT_EQ(plugin.manifest.triggers.size(), 5);
    const InstalledPlugin& untitled = plugin;
    ASSERT_TRUE(untitled.manifest.triggers[4].title.isEmpty());
    const QList<PluginAutomationDescriptor> sorted = buildAutomationDescriptors(
        {untitled}, {stateOf(u"p"_qs, u"sync"_qs), stateOf(u"p"_qs, u"Sync"_qs), stateOf(u"p"_qs, u"beta"_qs),
                     stateOf(u"p"_qs, u"zed"_qs, true), stateOf(u"p"_qs, u"untitled"_qs)});
    // zed is on; then "Alpha command" (the untitled trigger's command), "beta", and the two
    // sync triggers in the states' order.
    EXPECT_EQ(idsOf(sorted),
              (QStringList{u"p:zed"_qs, u"p:untitled"_qs, u"p:beta"_qs, u"p:sync"_qs, u"p:Sync"_qs}));
    // The trigger's own title is empty, so the descriptor falls back to the title of the command
    // it starts. The sort uses that same text, which is why this entry comes before "beta".
    EXPECT_EQ(sorted[1].title(), u"Alpha command"_qs);
}

TEST(AutomationDescriptors, StatesWithoutPluginTriggerOrCommandAreLeftOut) {
    InstalledPlugin plugin = pluginOf(manifest(
        u"p"_qs, {command(u"go"_qs)}, {u"automation"_qs},
        {trigger(u"kept"_qs, u"app-launch"_qs, u"go"_qs), trigger(u"lost"_qs, u"app-launch"_qs, u"go"_qs)}));
    // Changed after decoding, so the test does not depend on whether the decoder would accept a
    // trigger that points to an undeclared command.
    plugin.manifest.triggers[1].commandID = u"missing"_qs;
    // The first three states each fail a different lookup: no plugin "gone", no trigger
    // "vanished", and a trigger "lost" whose command is missing. Only the fourth finds its plugin,
    // trigger and command.
    const QList<PluginAutomationDescriptor> built = buildAutomationDescriptors(
        {plugin}, {stateOf(u"gone"_qs, u"kept"_qs), stateOf(u"p"_qs, u"vanished"_qs),
                   stateOf(u"p"_qs, u"lost"_qs), stateOf(u"p"_qs, u"kept"_qs)});
    EXPECT_EQ(idsOf(built), QStringList{u"p:kept"_qs});
}

TEST(PluginPageTexts, PausedHeadlineCountsPlugins) {
    EXPECT_EQ(pluginpage::pausedHeadline(0), u"No plugins installed"_qs);
    EXPECT_EQ(pluginpage::pausedHeadline(1), u"1 plugin saved and inactive"_qs);
    EXPECT_EQ(pluginpage::pausedHeadline(2), u"2 plugins saved and inactive"_qs);
}

TEST(PluginPageTexts, RunRowsReadTheirStatusAndLength) {
    struct Case {
        PluginRunStatus status;
        const char16_t* symbol;
        Tint tint;
        const char16_t* word;
    };
    // A timed-out run is orange in the run list, unlike in the automation row, where a timed-out
    // last attempt is red; the two looks are separate rules.
    for (const Case& c : std::initializer_list<Case>{
             {PluginRunStatus::succeeded, u"checkmark.circle.fill", Tint::green, u"Succeeded"},
             {PluginRunStatus::failed, u"xmark.circle.fill", Tint::red, u"Failed"},
             {PluginRunStatus::timedOut, u"clock.badge.exclamationmark", Tint::orange, u"Timed Out"},
             {PluginRunStatus::cancelled, u"stop.circle.fill", Tint::secondary, u"Cancelled"},
             {PluginRunStatus::skipped, u"arrow.right.to.line.compact", Tint::secondary, u"Skipped"},
             {PluginRunStatus::blocked, u"hand.raised.fill", Tint::secondary, u"Blocked"}}) {
        const pluginpage::RunStatusLook look = pluginpage::runStatusLook(c.status);
        EXPECT_EQ(look.symbol, QString::fromUtf16(c.symbol)) << rawValue(c.status).toStdString();
        EXPECT_EQ(look.tint, c.tint) << rawValue(c.status).toStdString();
        EXPECT_EQ(look.word, QString::fromUtf16(c.word));
    }
    // The length is the difference of the two times in seconds with two decimals: 1000.4321 less
    // 1000 gives "0.43s", and a whole 12 seconds still shows as "12.00s".
    PluginRunRecord run;
    run.startedAt = 1000;
    run.finishedAt = 1000.4321;
    EXPECT_EQ(pluginpage::durationText(run), u"0.43s"_qs);
    run.finishedAt = 1012;
    EXPECT_EQ(pluginpage::durationText(run), u"12.00s"_qs);
}

TEST(PluginPageTexts, ConsentSummarySaysWhenTheAutomationRuns) {
    // The order of the triggers matters: the lambda below picks them by index, 0 for manual, 1 for
    // app launch, 2 for library change and 3 for the schedule.
    const InstalledPlugin plugin = pluginOf(manifest(
        u"p"_qs, {command(u"go"_qs)}, {u"automation"_qs},
        {trigger(u"m"_qs, u"manual"_qs, u"go"_qs), appLaunchTrigger(u"a"_qs, u"go"_qs, 20),
         libraryTrigger(u"l"_qs, u"go"_qs, 45), scheduledTrigger(u"s"_qs, u"go"_qs, u"daily at 09:00"_qs)}));
    auto descriptor = [&](qsizetype trigger) {
        return PluginAutomationDescriptor{plugin, plugin.manifest.triggers[trigger],
                                          plugin.manifest.commands[0],
                                          stateOf(u"p"_qs, plugin.manifest.triggers[trigger].id)};
    };
    EXPECT_EQ(pluginpage::triggerSummary(descriptor(0)), u"Runs manually."_qs);
    // The summary speaks of a delay without giving the declared 20 seconds, and the next one
    // leaves out the 45; the row's event description is where the numbers appear.
    EXPECT_EQ(pluginpage::triggerSummary(descriptor(1)),
              u"Runs after Tavrine starts and its launch delay has elapsed."_qs);
    EXPECT_EQ(pluginpage::triggerSummary(descriptor(2)),
              u"Runs after a successful library rescan and quiet period."_qs);
    // Walks the sources of a schedule text from strongest to weakest: the user's override, the
    // declared schedule in readable form, the declared text as it stands when it cannot be parsed,
    // and a general sentence when there is none.
    PluginAutomationDescriptor scheduled = descriptor(3);
    EXPECT_EQ(pluginpage::triggerSummary(scheduled), u"Daily at 09:00"_qs);
    scheduled.state.scheduleOverride = PluginAutomationSchedule::interval(45);
    EXPECT_EQ(pluginpage::triggerSummary(scheduled), u"Every 45 minutes"_qs);
    // The override has to go first, since it would otherwise hide the changes to the declared
    // schedule that follow.
    scheduled.state.scheduleOverride.reset();
    scheduled.trigger.schedule = u"fortnightly"_qs;
    EXPECT_EQ(pluginpage::triggerSummary(scheduled), u"fortnightly"_qs);
    scheduled.trigger.schedule.reset();
    EXPECT_EQ(pluginpage::triggerSummary(scheduled), u"Runs on its declared schedule."_qs);
}

TEST(PluginCardState, StatusFollowsRunsSwitchAndApproval) {
    const QJsonObject three = manifest(u"p"_qs, {command(u"a"_qs), command(u"b"_qs), command(u"c"_qs)});
    const QJsonObject one = manifest(u"p"_qs, {command(u"a"_qs)});
    const QJsonObject none = manifest(u"p"_qs, {});
    struct Case {
        const char* name;
        InstalledPlugin plugin;
        QSet<QString> running;
        const char16_t* text;
        Tint tint;
    };
    // The rows show the precedence: a run wins even over a plugin that is neither enabled nor
    // approved, and among idle plugins a missing approval is told apart from a plugin that is
    // merely off. The key "px:b" starts with "p" but belongs to another plugin, so matching has to
    // include the colon. Only a count of one takes the singular, so zero reads "0 commands".
    for (const Case& c : std::initializer_list<Case>{
             {"running beats disabled", pluginOf(three), {u"p:b"_qs}, u"Running", Tint::blue},
             {"another plugin's run",
              pluginOf(three, true, true),
              {u"px:b"_qs},
              u"Enabled · 3 commands",
              Tint::green},
             {"one command", pluginOf(one, true, true), {}, u"Enabled · 1 command", Tint::green},
             {"no commands", pluginOf(none, true, true), {}, u"Enabled · 0 commands", Tint::green},
             {"approved, off", pluginOf(three, false, true), {}, u"Disabled", Tint::secondary},
             {"unreviewed", pluginOf(three), {}, u"Needs trust review", Tint::orange}}) {
        const PluginCardState card = PluginCardState::of(c.plugin, c.running, {});
        EXPECT_EQ(card.statusText, QString::fromUtf16(c.text)) << c.name;
        EXPECT_EQ(card.statusTint, c.tint) << c.name;
    }
}

TEST(PluginCardState, CountsNonManualTriggersAndTheOnesSwitchedOn) {
    const InstalledPlugin plugin =
        pluginOf(manifest(u"p"_qs, {command(u"go"_qs)}, {u"automation"_qs},
                          {trigger(u"m"_qs, u"manual"_qs, u"go"_qs), appLaunchTrigger(u"a"_qs, u"go"_qs, 0),
                           scheduledTrigger(u"s"_qs, u"go"_qs, u"every 15 minutes"_qs)}));
    // The lookup knows only trigger "s". The manual trigger is not counted, and "a" is counted
    // without being enabled because it has no state, which gives two automations with one of them
    // on.
    const PluginCardState card =
        PluginCardState::of(plugin, {}, [](const QString& pluginID, const QString& triggerID) {
            return triggerID == u"s"_qs ? std::optional(stateOf(pluginID, triggerID, true)) : std::nullopt;
        });
    EXPECT_EQ(card.automationCountText(), u"2 automations"_qs);
    EXPECT_EQ(card.enabledAutomationText(), u"· 1 enabled · Managed in the Automations panel above"_qs);
    // The state lookup is left empty although this plugin has a trigger, so the card must be able
    // to count automations without one.
    const PluginCardState single = PluginCardState::of(
        pluginOf(manifest(u"p"_qs, {command(u"go"_qs)}, {}, {appLaunchTrigger(u"a"_qs, u"go"_qs, 0)})), {},
        {});
    EXPECT_EQ(single.automationCountText(), u"1 automation"_qs);
    EXPECT_EQ(PluginCardState::of(pluginOf(manifest(u"p"_qs, {command(u"go"_qs)})), {}, {}).automationCount,
              0);
}

TEST(PluginCardState, CommandSubtitleIsTheDetailOrRuntimeAndTimeout) {
    // This local hides the manifest helper of the same name. Its detail is empty at first, so the
    // subtitle is made from runtime and timeout.
    PluginCommand command;
    command.runtime = PluginRuntime::python;
    command.timeoutSeconds = 120;
    EXPECT_EQ(PluginCardState::commandSubtitle(command), u"Python · 120s timeout"_qs);
    command.runtime = PluginRuntime::shell;
    command.timeoutSeconds = 60;
    EXPECT_EQ(PluginCardState::commandSubtitle(command), u"Shell · 60s timeout"_qs);
    // Once there is a detail it replaces the runtime and timeout instead of being added to them.
    command.detail = u"Counts notes"_qs;
    EXPECT_EQ(PluginCardState::commandSubtitle(command), u"Counts notes"_qs);
}

// Holds one plugin, the trigger under test and its state. A test calls use() to set them up, edits
// them freely and calls derive() for a fresh row after each change.
class AutomationRowStateTest : public ::testing::Test {
protected:
    // Reads the members at the time of the call and pairs the chosen trigger with the first
    // command, so a manifest used here needs at least one command.
    AutomationRowState derive(bool running = false, bool hasLibrary = true) const {
        return AutomationRowState::derive(plugin, state, plugin.manifest.triggers[triggerIndex],
                                          plugin.manifest.commands[0], running, hasLibrary);
    }
    // Replaces the state as well as the plugin, so switches, outcomes and overrides set earlier
    // are gone afterwards; a test has to set them again after this call. The index must name an
    // existing trigger of the manifest.
    void use(const QJsonObject& manifestObject, qsizetype index = 0, bool enabled = true,
             bool approved = true) {
        plugin = pluginOf(manifestObject, enabled, approved);
        triggerIndex = index;
        state = stateOf(plugin.manifest.id, plugin.manifest.triggers[triggerIndex].id);
    }
    InstalledPlugin plugin;
    qsizetype triggerIndex = 0;
    PluginAutomationState state;
};

TEST_F(AutomationRowStateTest, TheSwitchOpensOnlyWhenThePluginMayRunUnattended) {
    // The fields up to automationOn describe the situation; the ones after it are what the row
    // must show.
    struct Case {
        const char* name;
        QStringList capabilities;
        bool pluginEnabled;
        bool approved;
        bool hasLibrary;
        bool automationOn;
        bool canEnable;
        bool switchEnabled;
        const char16_t* help;
        bool canRun;
    };
    // The switch is usable when the automation may be turned on or is already on, so in "plugin
    // off, on" it cannot be enabled but can still be switched off. A disabled plugin determines
    // the help text even then. Running needs the automation to be on and the plugin enabled; the
    // last row shows that it does not ask for the automation capability, which only blocks turning
    // the switch on. The "no library" row also declares library access.
    for (const Case& c : std::initializer_list<Case>{{"ready",
                                                      {u"automation"_qs},
                                                      true,
                                                      true,
                                                      true,
                                                      false,
                                                      true,
                                                      true,
                                                      u"Review unattended execution",
                                                      false},
                                                     {"on",
                                                      {u"automation"_qs},
                                                      true,
                                                      true,
                                                      true,
                                                      true,
                                                      true,
                                                      true,
                                                      u"Disable unattended execution",
                                                      true},
                                                     {"plugin off",
                                                      {u"automation"_qs},
                                                      false,
                                                      true,
                                                      true,
                                                      false,
                                                      false,
                                                      false,
                                                      u"Enable the plugin first",
                                                      false},
                                                     {"plugin off, on",
                                                      {u"automation"_qs},
                                                      false,
                                                      true,
                                                      true,
                                                      true,
                                                      false,
                                                      true,
                                                      u"Enable the plugin first",
                                                      false},
                                                     {"unreviewed",
                                                      {u"automation"_qs},
                                                      true,
                                                      false,
                                                      true,
                                                      false,
                                                      false,
                                                      false,
                                                      u"Review the plugin first",
                                                      false},
                                                     {"no library",
                                                      {u"automation"_qs, u"library.read"_qs},
                                                      true,
                                                      true,
                                                      false,
                                                      false,
                                                      false,
                                                      false,
                                                      u"Choose a library first",
                                                      false},
                                                     {"no automation access",
                                                      {},
                                                      true,
                                                      true,
                                                      true,
                                                      false,
                                                      false,
                                                      false,
                                                      u"Review unattended execution",
                                                      false},
                                                     {"no automation access, on",
                                                      {},
                                                      true,
                                                      true,
                                                      true,
                                                      true,
                                                      false,
                                                      true,
                                                      u"Disable unattended execution",
                                                      true}}) {
        use(manifest(u"p"_qs, {command(u"go"_qs)}, c.capabilities, {appLaunchTrigger(u"a"_qs, u"go"_qs, 0)}),
            0, c.pluginEnabled, c.approved);
        // Set after use(), which would reset it to off.
        state.enabled = c.automationOn;
        const AutomationRowState row = derive(false, c.hasLibrary);
        EXPECT_EQ(row.canEnable, c.canEnable) << c.name;
        // The switch shows the stored choice even when the plugin is off or the capability is
        // missing.
        EXPECT_EQ(row.switchOn, c.automationOn) << c.name;
        EXPECT_EQ(row.switchEnabled, c.switchEnabled) << c.name;
        EXPECT_EQ(row.enableHelp, QString::fromUtf16(c.help)) << c.name;
        EXPECT_EQ(row.canRunAutomation, c.canRun) << c.name;
    }
}

TEST_F(AutomationRowStateTest, StatusAndColoursFollowRunsOutcomesAndSwitches) {
    use(automationManifest(u"p"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 15 minutes"_qs)));
    state.enabled = true;
    // No next attempt has been worked out yet, so the general word stands in place of a date.
    EXPECT_EQ(derive().statusSummary, u"Scheduled"_qs);
    state.nextAttemptAt = mayFirstAtTen;
    // The expected text comes from the page's own formatter, so the check does not depend on how
    // dates are written.
    EXPECT_EQ(derive().statusSummary, pluginpage::dateText(mayFirstAtTen));
    EXPECT_EQ(derive().triggerTint, Tint::green);
    EXPECT_EQ(derive().statusTint, Tint::secondary);
    // A run takes precedence over the next attempt, which is still set.
    EXPECT_EQ(derive(true).statusSummary, u"Running"_qs);
    EXPECT_EQ(derive(true).triggerTint, Tint::blue);
    // The automation's own switch stays on, so the row reads "Suspended" rather than "Off" and
    // keeps that apart from a choice of the user.
    plugin.isEnabled = false;
    EXPECT_EQ(derive().statusSummary, u"Suspended"_qs);
    EXPECT_EQ(derive().triggerTint, Tint::orange);
    // With the switch off, neither the next attempt nor the disabled plugin shows any more.
    state.enabled = false;
    EXPECT_EQ(derive().statusSummary, u"Off"_qs);
    EXPECT_EQ(derive().statusTint, Tint::secondaryFaint);
    EXPECT_EQ(derive().triggerTint, Tint::secondary);
    // A failed last attempt replaces even "Off", so the failure stays visible after the automation
    // is switched off.
    state.lastOutcome = PluginAutomationOutcome::timedOut;
    EXPECT_EQ(derive().statusSummary, u"Timed Out"_qs);
    EXPECT_EQ(derive().statusTint, Tint::red);
    EXPECT_TRUE(derive().lastAttemptFailed);
    // A cancelled attempt is not treated as a failure, so the summary returns to the state of the
    // switch.
    state.lastOutcome = PluginAutomationOutcome::cancelled;
    EXPECT_EQ(derive().statusSummary, u"Off"_qs);

    // These events have no time of their own, so the row names what will start them. The use()
    // call resets the state, which is why the switch is turned on again in each round.
    for (const auto& [event, text] : std::initializer_list<std::pair<QJsonObject, const char16_t*>>{
             {trigger(u"auto"_qs, u"manual"_qs, u"go"_qs), u"Manual"},
             {appLaunchTrigger(u"auto"_qs, u"go"_qs, 0), u"Next app launch"},
             {libraryTrigger(u"auto"_qs, u"go"_qs, 30), u"Next library change"}}) {
        use(automationManifest(u"p"_qs, event));
        state.enabled = true;
        EXPECT_EQ(derive().statusSummary, QString::fromUtf16(text));
    }
}

TEST_F(AutomationRowStateTest, EventDescriptionsAndWarnings) {
    struct Case {
        QJsonObject trigger;
        QStringList capabilities;
        const char16_t* description;
        bool offersSchedule;
        bool warns;
    };
    // A delay of 0 reads "once", 1 takes the singular and 20 the plural. The warning needs both a
    // library-changed trigger and write access, since such a plugin could bring about the very
    // change that starts it again; the same trigger with read access, or a schedule with write
    // access, does not warn.
    for (const Case& c : std::initializer_list<Case>{
             {trigger(u"auto"_qs, u"manual"_qs, u"go"_qs), {}, u"Runs when requested.", false, false},
             {appLaunchTrigger(u"auto"_qs, u"go"_qs, 0),
              {},
              u"Runs once after Tavrine and the selected library are ready.",
              false,
              false},
             {appLaunchTrigger(u"auto"_qs, u"go"_qs, 20),
              {},
              u"Runs 20 seconds after Tavrine and the selected library are ready.",
              false,
              false},
             {appLaunchTrigger(u"auto"_qs, u"go"_qs, 1),
              {},
              u"Runs 1 second after Tavrine and the selected library are ready.",
              false,
              false},
             {libraryTrigger(u"auto"_qs, u"go"_qs, 30),
              {u"library.write"_qs},
              u"Runs after a successful rescan and 30-second quiet period.",
              false,
              true},
             {libraryTrigger(u"auto"_qs, u"go"_qs, 30),
              {u"library.read"_qs},
              u"Runs after a successful rescan and 30-second quiet period.",
              false,
              false},
             {scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 2 hours"_qs),
              {u"library.write"_qs},
              u"Every 2 hours",
              true,
              false}}) {
        // The helper adds the automation capability itself, so the table lists only the extra
        // ones.
        use(automationManifest(u"p"_qs, c.trigger, c.capabilities));
        const AutomationRowState row = derive();
        EXPECT_EQ(row.eventDescription, QString::fromUtf16(c.description));
        EXPECT_EQ(row.offersSchedule, c.offersSchedule) << row.eventDescription.toStdString();
        EXPECT_EQ(row.warnsOfFeedbackLoops, c.warns) << row.eventDescription.toStdString();
    }
    // The description keeps the declared schedule while an override is in force.
    use(automationManifest(u"p"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 2 hours"_qs)));
    state.scheduleOverride = PluginAutomationSchedule::daily(7, 0);
    EXPECT_EQ(derive().eventDescription, u"Every 2 hours"_qs);
    // Works on a copy and calls the rule directly, because the fixture's derive() would use the
    // unchanged member. The override of 07:00 is still set, yet the description becomes the
    // general word, so an override does not fill in for a missing declaration either.
    InstalledPlugin undeclared = plugin;
    undeclared.manifest.triggers[0].schedule.reset();
    EXPECT_EQ(AutomationRowState::derive(undeclared, state, undeclared.manifest.triggers[0],
                                         undeclared.manifest.commands[0], false, true)
                  .eventDescription,
              u"Scheduled"_qs);
}

TEST_F(AutomationRowStateTest, ScheduleEntriesSelectTheOverrideAndAddACustomOne) {
    use(automationManifest(u"p"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"daily at 06:30"_qs)));
    auto titles = [](const AutomationRowState& row) {
        QStringList found;
        for (const AutomationScheduleOption& option : row.scheduleOptions)
            found.append(option.title);
        return found;
    };
    // The fixed entries, whose positions are the indexes checked below: 0 for the plugin's own
    // schedule, 2 for every hour, and 7 for a custom entry added behind them.
    const QStringList table{u"Plugin default"_qs,
                            u"Every 15 minutes"_qs,
                            u"Every 1 hour"_qs,
                            u"Every 6 hours"_qs,
                            u"Daily at 09:00"_qs,
                            u"Daily at 18:00"_qs,
                            u"Weekly on Monday at 09:00"_qs};
    EXPECT_EQ(titles(derive()), table);
    EXPECT_EQ(derive().selectedScheduleOption, 0);
    // Without an override the custom editor starts from the declared text, although 06:30 is not
    // among the fixed entries.
    EXPECT_EQ(derive().customScheduleExpression, u"daily at 06:30"_qs);

    // Sixty minutes equals the fixed entry "Every 1 hour", so that entry is selected and no custom
    // one appears. The expression is now the readable form with a capital letter, which the editor
    // accepts because it ignores case.
    state.scheduleOverride = PluginAutomationSchedule::interval(60);
    EXPECT_EQ(titles(derive()), table);
    EXPECT_EQ(derive().selectedScheduleOption, 2);
    EXPECT_EQ(derive().customScheduleExpression, u"Every 1 hour"_qs);

    // No fixed entry lasts 45 minutes, so an eighth entry is added to give the override something
    // to select.
    state.scheduleOverride = PluginAutomationSchedule::interval(45);
    EXPECT_EQ(titles(derive()), table + QStringList{u"Custom · Every 45 minutes"_qs});
    EXPECT_EQ(derive().selectedScheduleOption, 7);
    EXPECT_EQ(derive().scheduleOptions[7].id, u"custom"_qs);

    // With neither an override nor a declared schedule, the editor still needs a starting text and
    // falls back to a daily one.
    state.scheduleOverride.reset();
    plugin.manifest.triggers[0].schedule.reset();
    EXPECT_EQ(derive().customScheduleExpression, u"daily at 09:00"_qs);
}

TEST(ScheduleEditorState, VerdictsAndNextRuns) {
    struct Case {
        const char16_t* text;
        const char16_t* message;
        bool applies;
    };
    // Accepted texts come back in a normal form: case and repeated spaces are dropped, 9:30 gains
    // its leading zero, and "friday and monday" is put in week order. The rejected ones each reach
    // a different message, and two minutes fails because it is under the five-minute minimum.
    for (const Case& c : std::initializer_list<Case>{
             {u"every 15 minutes", u"Every 15 minutes", true},
             {u"EVERY   15 MINUTES", u"Every 15 minutes", true},
             {u"daily at 9:30", u"Daily at 09:30", true},
             {u"weekly on friday and monday at 08:00", u"Weekly on Monday and Friday at 08:00", true},
             {u"daily at 24:00", u"“24:00” is not a valid local time. Use a 24-hour time such as 09:30.",
              false},
             {u"every 2 minutes", u"Intervals must be between 5 minutes and 30 days.", false},
             {u"", u"Enter a schedule.", false},
             {u"hourly",
              u"Use “every 15 minutes”, “daily at 09:00”, or “weekly on Monday and Friday at 09:00”.", false},
             {u"weekly on funday at 08:00", u"“funday” is not a recognised weekday.", false},
             {u"weekly on monday and monday at 08:00", u"Monday is listed more than once.", false}}) {
        const ScheduleEditorState state =
            ScheduleEditorState::evaluate(QString::fromUtf16(c.text), mayFirstAtTen, berlin());
        EXPECT_EQ(state.message, QString::fromUtf16(c.message)) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(state.canApply(), c.applies) << QString::fromUtf16(c.text).toStdString();
        // Next runs are listed exactly when the schedule can be applied, so a rejected text never
        // shows times beside its error.
        EXPECT_EQ(state.nextRuns.isEmpty(), !c.applies);
    }
    // An interval counts from the given moment, so the first run is 900 seconds later and not at
    // once. For the daily schedule, 84,600 seconds is the 23.5 hours from 10:00 to 09:30 the next
    // day; adding plain days of 86,400 seconds is right only because Berlin has no clock change in
    // early May.
    EXPECT_EQ(ScheduleEditorState::evaluate(u"every 15 minutes"_qs, mayFirstAtTen, berlin()).nextRuns,
              (QList<Timestamp>{mayFirstAtTen + 900, mayFirstAtTen + 1800, mayFirstAtTen + 2700}));
    // 10:00 in Berlin: 09:30 comes next tomorrow, and the two days after.
    EXPECT_EQ(ScheduleEditorState::evaluate(u"daily at 9:30"_qs, mayFirstAtTen, berlin()).nextRuns,
              (QList<Timestamp>{mayFirstAtTen + 84600, mayFirstAtTen + 84600 + 86400,
                                mayFirstAtTen + 84600 + 2 * 86400}));
}

} // namespace
} // namespace tavrine::testing
