// Creation: loading, reconciliation of the automation states, recovery of the ledger.

#include "PluginManagerTestSupport.h"

#include "core/plugins/PluginJobStore.h"

namespace tavrine::testing {
namespace {

using StartupTest = PluginManagerTest;

// Two of the triggers run unattended and one is manual, so a plugin made from this gets two
// automation states, not three.
QJsonObject threeTriggers(const QString& id) {
    return manifest(id, {command(u"go"_qs)}, {u"automation"_qs},
                    {appLaunchTrigger(u"launch"_qs, u"go"_qs, 0),
                     scheduledTrigger(u"hourly"_qs, u"go"_qs, u"every 1 hour"_qs),
                     trigger(u"by-hand"_qs, u"manual"_qs, u"go"_qs)});
}

// A file that cannot be opened gives empty bytes, just as an empty file does.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(StartupTest, ANewInstallHasOneSwitchedOffStatePerUnattendedTrigger) {
    open();
    install(threeTriggers(u"alpha"_qs));
    const QList<PluginAutomationState>& states = manager->automationStates();
    ASSERT_EQ(states.size(), 2);
    // The states are ordered by id and not as declared: the manifest names launch before hourly.
    // The manual trigger has no state.
    EXPECT_EQ(states[0].id(), u"alpha:hourly"_qs);
    EXPECT_EQ(states[1].id(), u"alpha:launch"_qs);
    for (const PluginAutomationState& state : states) {
        EXPECT_FALSE(state.enabled);
        EXPECT_FALSE(state.nextAttemptAt);
        EXPECT_EQ(state.lastMessage, u"Suspended until this plugin and its access are reviewed again."_qs);
    }
    EXPECT_EQ(manager->lastNotice(), u"Installed Plugin alpha. Review its access before enabling it."_qs);
    EXPECT_EQ(PluginRegistry(rootPath()).loadAutomationStates().size(), 2) << "the states are saved";
}

TEST_F(StartupTest, TheEngineSwitchSuspendsAndResumesScheduledAutomations) {
    open();
    installAutomation(
        automationManifest(u"alpha"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 15 minutes"_qs)));
    EXPECT_EQ(state(u"alpha"_qs).nextAttemptAt, mayFirstAtTen + 15 * 60);

    // Both counters see only what happens after they are made. This one covers the whole sequence
    // of off, off again and on.
    SignalCount engine(manager.get(), &PluginManager::engineEnabledChanged);
    manager->setEngineEnabled(false, clock->time, berlin());
    EXPECT_EQ(manager->lastNotice(),
              u"Plugin Engine is off. Installed plugins and approvals were preserved."_qs);
    // The user's switch and the suspension are kept apart. Only the attempt is dropped, so that
    // turning the engine on again can resume the automation without asking the user.
    EXPECT_TRUE(state(u"alpha"_qs).enabled) << "the switch is kept";
    EXPECT_FALSE(state(u"alpha"_qs).nextAttemptAt);
    EXPECT_EQ(state(u"alpha"_qs).lastMessage, u"Suspended while the Plugin Engine is off."_qs);

    // Made after the first switch-off, so that the notice of that call is not counted and only the
    // repeated one is measured.
    SignalCount anything(manager.get(), &PluginManager::lastNoticeChanged);
    manager->setEngineEnabled(false, clock->time, berlin());
    EXPECT_EQ(anything.count(), 0) << "the value it already has publishes nothing";

    advance(3600);
    manager->setEngineEnabled(true, clock->time, berlin());
    // 3600 + 900 = 4500 seconds after the start. Occurrences that fell into the suspension are not
    // made up for, unlike those missed while the application was closed, whose stored attempt is
    // kept.
    EXPECT_EQ(state(u"alpha"_qs).nextAttemptAt, mayFirstAtTen + 3600 + 15 * 60)
        << "computed from that moment";
    EXPECT_EQ(state(u"alpha"_qs).lastMessage, u"Suspended while the Plugin Engine is off."_qs)
        << "reconciliation never clears the message";
    // One signal for off and one for on; the repeated off adds none.
    EXPECT_EQ(engine.count(), 2);
}

TEST_F(StartupTest, AStartRecoversTheJobsAnEarlierProcessLeftOpen) {
    // The counts cover the three forms of the notice: none at all, the singular and the plural.
    const QList<std::pair<int, std::optional<QString>>> cases = {
        {0, std::nullopt},
        {1, u"Recovered 1 interrupted automation job."_qs},
        {2, u"Recovered 2 interrupted automation jobs."_qs},
    };
    for (const auto& [open_, notice] : cases) {
        // Each case has a folder of its own, so jobs of one case never add to the count of the
        // next.
        QTemporaryDir folder;
        const QString plugins = folder.filePath(u"Plugins"_qs);
        {
            // The store lives in its own block and is closed before the manager opens the same
            // file, as if the earlier process had ended.
            PluginJobStore ledger(plugins + u"/automation-jobs.sqlite"_qs);
            for (int i = 0; i < open_; ++i) {
                PluginJobRecord job;
                job.id = u"J"_qs + QString::number(i);
                job.pluginID = u"alpha"_qs;
                job.commandID = u"go"_qs;
                job.dedupeKey = job.id;
                ledger.enqueueOnce(job);
                // The second job is marked as running while the first stays as it was enqueued, so
                // the case with two shows that both kinds of open job are recovered.
                if (i == 1)
                    ledger.markRunning(job.id, std::nullopt, 5);
            }
        }
        PluginManager recovered(plugins, true, runner, clock);
        EXPECT_EQ(recovered.lastNotice(), notice);
        // Recovery is reported as a notice, not as an error.
        EXPECT_FALSE(recovered.lastError());
        ASSERT_EQ(recovered.recentJobs().size(), open_);
        for (const PluginJobRecord& job : recovered.recentJobs()) {
            EXPECT_EQ(job.status, PluginJobStatus::interrupted);
            EXPECT_EQ(job.message, u"Interrupted while Tavrine was not running."_qs);
            // The finish time is the moment of recovery, taken from the clock of the new manager,
            // since nobody recorded when the earlier process stopped.
            EXPECT_EQ(job.finishedAt, clock->time);
        }
    }
}

// A row another program damaged fails the listing of jobs, not the recovery, which has happened.
TEST_F(StartupTest, ADamagedLedgerRowDoesNotHideTheRecovery) {
    const QString ledgerPath = rootPath() + u"/automation-jobs.sqlite"_qs;
    {
        PluginJobStore ledger(ledgerPath);
        for (const QString& id : {u"open"_qs, u"foreign"_qs}) {
            PluginJobRecord job;
            job.id = id;
            job.pluginID = u"alpha"_qs;
            job.commandID = u"go"_qs;
            job.dedupeKey = id;
            ledger.enqueueOnce(job);
        }
        // The table's check constraint would refuse this status, so SQLite is told to ignore such
        // constraints for the one update and to apply them again afterwards.
        ledger.database().write([](SqliteTransaction& transaction) {
            transaction.execute("PRAGMA ignore_check_constraints = ON");
            transaction.execute("UPDATE plugin_jobs SET status = 'paused' WHERE id = 'foreign'");
            transaction.execute("PRAGMA ignore_check_constraints = OFF");
        });
    }
    open();
    // The ledger stays in use although its rows could not be listed; a failed listing is not
    // treated as a failed opening.
    EXPECT_TRUE(manager->hasJobLedger());
    // Only one of the two rows counts as interrupted, because the damaged status is not that of an
    // open job. Notice and error stand side by side, and neither replaces the other.
    EXPECT_EQ(manager->lastNotice(), u"Recovered 1 interrupted automation job."_qs);
    ASSERT_TRUE(manager->lastError());
    EXPECT_TRUE(manager->lastError()->startsWith(u"Recent automation jobs could not be read: "_qs))
        << manager->lastError()->toStdString();
    // The listing failed, so the row is read directly from the file to prove that the recovery was
    // stored.
    EXPECT_EQ(PluginJobStore(ledgerPath).job(u"open"_qs)->status, PluginJobStatus::interrupted);
}

TEST_F(StartupTest, WithoutALedgerEverythingElseStillLoads) {
    open();
    installAutomation(automationManifest(u"alpha"_qs, appLaunchTrigger(u"auto"_qs, u"go"_qs, 0)));
    manager.reset();
    // A folder where the ledger's file should be.
    const QString ledger = rootPath() + u"/automation-jobs.sqlite"_qs;
    // The side files of SQLite's write-ahead log go together with the database, so that nothing of
    // the old ledger is left when the folder takes its name.
    QFile::remove(ledger);
    QFile::remove(ledger + u"-wal"_qs);
    QFile::remove(ledger + u"-shm"_qs);
    QDir().mkpath(ledger);

    open();
    EXPECT_FALSE(manager->hasJobLedger());
    EXPECT_EQ(manager->lastError(),
              u"The automation job ledger could not be opened. Could not open the database file "_qs +
                  ledger + u": unable to open database file (SQLite error 14)."_qs);
    EXPECT_TRUE(manager->recentJobs().isEmpty());
    // Plugins and automation switches are stored apart from the ledger, so they load in full and
    // the error text is the only sign of the trouble.
    EXPECT_EQ(manager->plugins().size(), 1);
    EXPECT_TRUE(state(u"alpha"_qs).enabled);
}

TEST_F(StartupTest, TheLaterOfTwoStoredStatesOfOneAutomationWins) {
    open();
    installAutomation(
        automationManifest(u"alpha"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 15 minutes"_qs)));
    manager.reset();
    PluginRegistry registry(rootPath());
    QList<PluginAutomationState> states = registry.loadAutomationStates();
    ASSERT_EQ(states.size(), 1);
    // A copy keeps the same plugin and trigger, so the file will hold two states for one
    // automation.
    PluginAutomationState later = states[0];
    later.lastMessage = u"the later one"_qs;
    // "Later" means the position in the file, not the time: 99 seconds is earlier than the 900 the
    // first state holds, and it still wins.
    later.nextAttemptAt = mayFirstAtTen + 99;
    states.append(later);
    registry.saveAutomationStates(states);

    open();
    ASSERT_EQ(manager->automationStates().size(), 1);
    EXPECT_EQ(state(u"alpha"_qs).lastMessage, u"the later one"_qs);
    EXPECT_EQ(state(u"alpha"_qs).nextAttemptAt, mayFirstAtTen + 99) << "an attempt already set is kept";
}

// A package whose managed copy no longer validates, or an automations.json that cannot be read, must
// not hide the other plugins nor let the automation switches be written over.
TEST_F(StartupTest, OneBrokenPackageHidesNothingElse) {
    open();
    installAutomation(automationManifest(u"good"_qs, appLaunchTrigger(u"auto"_qs, u"go"_qs, 0)));
    install(threeTriggers(u"broken"_qs));
    manager.reset();
    // Only the managed copy disappears. The registry still lists the plugin, which is how it can
    // appear among the plugins without being loadable.
    QDir(rootPath() + u"/Packages/broken"_qs).removeRecursively();

    open();
    ASSERT_EQ(manager->plugins().size(), 2) << "the broken one is listed, so that it can be removed";
    ASSERT_TRUE(manager->lastError());
    EXPECT_TRUE(manager->lastError()->startsWith(u"Plugin data could not be loaded: "_qs))
        << manager->lastError()->toStdString();
    EXPECT_TRUE(state(u"good"_qs).enabled);
    // The run is refused by an error at the call, before the runner hears of it.
    EXPECT_NE(errorOf([&] {
                  manager->run(u"broken"_qs, u"go"_qs, PluginTriggerEvent::manual, u"R"_qs, {}, {}, {});
              }),
              u"(no error)"_qs);
    EXPECT_TRUE(runner->calls().isEmpty()) << "nothing of the broken package runs";
    // Removal must work without the package folder, or a broken plugin could never be got rid of.
    manager->remove(u"broken"_qs);
    EXPECT_EQ(manager->plugins().size(), 1);
}

TEST_F(StartupTest, AnUnreadableAutomationFileIsNeverWrittenOver) {
    open();
    installAutomation(automationManifest(u"alpha"_qs, appLaunchTrigger(u"auto"_qs, u"go"_qs, 0)));
    manager.reset();
    const QString file = PluginRegistry(rootPath()).automationsFilePath();
    writeFile(file, "[ { \"damaged\" ");
    // The damaged bytes are kept for the comparison at the end: the file must stay exactly as it
    // was found, not merely unreadable.
    const QByteArray damaged = fileBytes(file);

    open();
    ASSERT_TRUE(manager->lastError());
    EXPECT_TRUE(manager->lastError()->startsWith(u"Plugin data could not be loaded: "_qs));
    EXPECT_EQ(manager->plugins().size(), 1);
    // Installing and switching the engine touch the automation states only in passing, so they go
    // through without an error and leave the file alone.
    install(threeTriggers(u"other"_qs));
    manager->setEngineEnabled(false, clock->time, berlin());
    manager->setEngineEnabled(true, clock->time, berlin());
    // Here the stored switch is the very purpose of the call. Since it cannot be saved, the caller
    // has to learn of it through an error.
    EXPECT_THROW(manager->setAutomationEnabled(u"alpha"_qs, u"auto"_qs, false, {}, clock->time, berlin()),
                 IoError);
    EXPECT_EQ(fileBytes(file), damaged);
}

// With registry.json unreadable no plugin is known, and reconciled against none every automation
// switch would be dropped: the states that were read are kept on disk as they are.
TEST_F(StartupTest, AnUnreadableRegistryLeavesTheAutomationSwitchesAlone) {
    open();
    installAutomation(automationManifest(u"alpha"_qs, appLaunchTrigger(u"auto"_qs, u"go"_qs, 0)));
    manager.reset();
    // This time the automations file is intact and the registry is damaged, the reverse of the
    // test above.
    writeFile(PluginRegistry(rootPath()).registryFilePath(), "{ \"damaged\" ");
    const QString file = PluginRegistry(rootPath()).automationsFilePath();
    const QByteArray states = fileBytes(file);

    open();
    ASSERT_TRUE(manager->lastError());
    EXPECT_TRUE(manager->lastError()->startsWith(u"Plugin data could not be loaded: "_qs));
    EXPECT_TRUE(manager->plugins().isEmpty());
    // Both engine switches would normally update the states. With no plugin known that would leave
    // an empty list, which must not reach the disk.
    manager->setEngineEnabled(false, clock->time, berlin());
    manager->setEngineEnabled(true, clock->time, berlin());
    // A due check ends by saving even when nothing is due, so it throws here where the engine
    // switches stay silent.
    EXPECT_THROW(manager->processDueAutomations(std::nullopt, clock->time, berlin()), IoError);
    EXPECT_EQ(fileBytes(file), states);
    // Beyond equal bytes, the file still reads as a valid state with the user's switch on.
    EXPECT_TRUE(PluginRegistry(rootPath()).loadAutomationStates().front().enabled);
}

// One process at a time owns the plugin root: a second manager on it leaves the first one's running
// jobs and its automation switches alone.
TEST_F(StartupTest, ASecondManagerOnTheSameRootOpensNoLedger) {
    open();
    installAutomation(
        automationManifest(u"alpha"_qs, scheduledTrigger(u"auto"_qs, u"go"_qs, u"every 1 hour"_qs)));
    manager->runAutomationNow(u"alpha"_qs, u"auto"_qs, u"/library"_qs, clock->time);
    // The job must be running before the second manager appears, because a running job is just
    // what a starting manager would otherwise recover as interrupted.
    ASSERT_EQ(manager->recentJobs().front().status, PluginJobStatus::running);
    const QByteArray states = fileBytes(PluginRegistry(rootPath()).automationsFilePath());

    advance(60);
    // It uses the same root while the first manager is alive, and the same runner and clock, so
    // the only thing that sets it apart is who came first.
    PluginManager second(rootPath(), true, runner, clock);
    EXPECT_FALSE(second.hasJobLedger());
    ASSERT_TRUE(second.lastError());
    EXPECT_TRUE(second.lastError()->startsWith(
        u"The automation job ledger could not be opened: another Tavrine process is using "_qs));
    EXPECT_FALSE(second.lastNotice()) << "it recovered nothing";
    EXPECT_TRUE(second.automationState(u"alpha"_qs, u"auto"_qs)->enabled) << "it reads the state";
    // Reading is allowed to the second manager, changing is not: the switch is refused with an
    // error and the file stays byte for byte the same.
    EXPECT_THROW(second.setAutomationEnabled(u"alpha"_qs, u"auto"_qs, false, {}, clock->time, berlin()),
                 IoError);
    EXPECT_EQ(fileBytes(PluginRegistry(rootPath()).automationsFilePath()), states);

    // The run ends while both managers exist. Had the second one recovered the job, it would be
    // marked interrupted instead of succeeded.
    finishRuns();
    EXPECT_EQ(manager->recentJobs().front().status, PluginJobStatus::succeeded)
        << "the first manager's job was not taken from it";
}

} // namespace
} // namespace tavrine::testing
