// Command runs: their checks, their completion, cancellation and the library-write hook.

#include "PluginManagerTestSupport.h"

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tavrine::testing {
namespace {

using RunsTest = PluginManagerTest;

// Starts a run as a person would: a manual trigger, no automation and no event, which the tests
// then look for in the runner's context and in the history record. Without further arguments it
// runs the command go with no library.
void runByHand(PluginManager& manager, const QString& pluginID, const QString& runID,
               const std::optional<QString>& library = std::nullopt, const QString& commandID = u"go"_qs) {
    manager.run(pluginID, commandID, PluginTriggerEvent::manual, runID, std::nullopt, std::nullopt, library);
}

TEST_F(RunsTest, OneRunPerCommandAtATimeAndEachRecordedWhenItEnds) {
    open();
    installApproved(manifest(u"alpha"_qs, {command(u"go"_qs, u"Go Now"_qs)}));
    installApproved(manifest(u"beta"_qs, {command(u"go"_qs)}));
    // R1 is handed a library although alpha asks for no library permission, so the context checked
    // below shows whether the manager passes it on.
    runByHand(*manager, u"alpha"_qs, u"R1"_qs, u"/library"_qs);
    EXPECT_EQ(manager->lastNotice(), u"Running Go Now\u2026"_qs);
    // R1 counts as running as soon as run() returns, before the event loop has turned, so a second
    // start in the same breath is already refused.
    EXPECT_EQ(errorOf([&] { runByHand(*manager, u"alpha"_qs, u"R2"_qs); }),
              u"This plugin command is already running."_qs);
    runByHand(*manager, u"beta"_qs, u"R3"_qs);
    // A running command is keyed by plugin and command together, so alpha:go and beta:go do not
    // block each other although both commands are called go.
    EXPECT_EQ(manager->runningCommands(), (QSet<QString>{u"alpha:go"_qs, u"beta:go"_qs}));
    turnEventLoop();
    EXPECT_EQ(runner->heldRunIDs(), (QStringList{u"R1"_qs, u"R3"_qs})) << "the refused start ran nothing";

    const ScriptedPluginRunner::Call first = runner->calls().front();
    EXPECT_FALSE(first.context.libraryPath) << "a plugin without library access is given no library";
    EXPECT_FALSE(first.context.automationID);
    EXPECT_FALSE(first.context.event);
    EXPECT_EQ(first.context.timestamp, clock->time);

    finishRuns();
    EXPECT_TRUE(manager->runningCommands().isEmpty());
    ASSERT_EQ(manager->history().size(), 2);
    // Neither run came from an automation, so its record must name no automation and no event.
    for (const PluginRunRecord& record : manager->history()) {
        EXPECT_FALSE(record.automationID);
        EXPECT_FALSE(record.eventID);
    }
    // Both runs publish a notice when they end, and the later one stays: R3 of beta was held
    // behind R1.
    EXPECT_EQ(manager->lastNotice(), u"Plugin beta finished successfully."_qs);
}

TEST_F(RunsTest, StartChecksComeInOrder) {
    open();
    // The two plugins stop at different checks: reader is approved but needs a library, while
    // fresh is installed without approval.
    installApproved(manifest(u"reader"_qs, {command(u"go"_qs)}, {u"library.read"_qs}));
    install(manifest(u"fresh"_qs, {command(u"go"_qs)}));
    EXPECT_EQ(errorOf([&] { runByHand(*manager, u"gone"_qs, u"R"_qs); }),
              u"Plugin gone is not installed."_qs);
    EXPECT_EQ(errorOf([&] { runByHand(*manager, u"fresh"_qs, u"R"_qs); }),
              u"Enable this plugin before running it."_qs);
    // Being approved, reader gets past the enabled check and stops at the missing library. With a
    // library given, the next call gets as far as looking up the command.
    EXPECT_EQ(errorOf([&] { runByHand(*manager, u"reader"_qs, u"R"_qs); }),
              u"Choose a library before running this plugin."_qs);
    EXPECT_EQ(errorOf([&] { runByHand(*manager, u"reader"_qs, u"R"_qs, u"/library"_qs, u"nope"_qs); }),
              u"Plugin command nope was not found."_qs);

    // A package changed on disk after its approval comes back disabled and unapproved.
    writeFile(rootPath() + u"/Packages/reader/run.sh"_qs, "echo changed\n");
    // This is a call with a library and an existing command, so only the rewritten run.sh can
    // refuse it. Nothing is reloaded by hand in between: the start itself has to notice the
    // change.
    EXPECT_EQ(errorOf([&] { runByHand(*manager, u"reader"_qs, u"R"_qs, u"/library"_qs); }),
              u"Enable this plugin before running it."_qs);
    // The withdrawn approval also shows in the published plugin, not just in the refusal.
    EXPECT_FALSE(installed(u"reader"_qs).isTrusted);
    // Runs reach the runner through the event loop, so it is turned first; otherwise a start that
    // slipped through could go unseen.
    turnEventLoop();
    EXPECT_TRUE(runner->calls().isEmpty());
    EXPECT_TRUE(manager->history().isEmpty()) << "a refused start leaves no record";
}

// One way a run can end and what the manager must publish for it. An empty error means that no
// error is shown at all.
struct OutcomeCase {
    const char* name;
    PluginRunStatus status;
    QString standardError;
    std::optional<QString> error;
    // Empty when the outcome publishes no notice of its own; the notice from the start of the run
    // is then expected to remain.
    std::optional<QString> notice;
};
// GoogleTest finds this by argument type and prints the case's name in its messages instead of the
// raw bytes of the struct.
inline void PrintTo(const OutcomeCase& c, std::ostream* out) {
    *out << c.name;
}

class RunOutcomeTest : public PluginManagerTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(RunOutcomeTest, IsPublishedAndOnlyASuccessReportsALibraryWrite) {
    const OutcomeCase& c = GetParam();
    open();
    installApproved(manifest(u"writer"_qs, {command(u"go"_qs)}, {u"library.write"_qs}));
    // All cases answer with the same number and output; only the status and the error text differ,
    // so what is published must follow from those two.
    runner->setScript([&](const ScriptedPluginRunner::Call& call) {
        return ScriptedPluginRunner::recordFor(call, c.status, 0, u"out"_qs, c.standardError);
    });
    runByHand(*manager, u"writer"_qs, u"R1"_qs, u"/library"_qs);
    finishRuns();
    EXPECT_EQ(manager->lastError(), c.error);
    // FailedQuietly, for example, has no notice, so the text from the start, Running go…, must
    // still stand beside the error Plugin writer failed.
    EXPECT_EQ(manager->lastNotice(), c.notice.value_or(u"Running go\u2026"_qs));
    ASSERT_EQ(manager->history().size(), 1);
    EXPECT_EQ(manager->history().front().status, c.status);
    // The plugin holds library.write and was given a library in each case, so the status alone
    // decides whether a write is reported: one for succeeded, none for the other statuses.
    EXPECT_EQ(libraryWrites.size(), c.status == PluginRunStatus::succeeded ? 1u : 0u);
    if (!libraryWrites.empty()) {
        EXPECT_EQ(libraryWrites.front().pluginID, u"writer"_qs);
        EXPECT_EQ(libraryWrites.front().record.id, u"R1"_qs);
        EXPECT_EQ(libraryWrites.front().record, manager->history().front());
        EXPECT_EQ(libraryWrites.front().context.libraryPath, u"/library"_qs);
    }
}

// The two failed cases show where the error text comes from: with no error output the manager
// words it itself, while boom is shown as it is. The last argument turns the case names into test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunOutcomeTest,
    ::testing::Values(
        OutcomeCase{"Succeeded",
                    PluginRunStatus::succeeded,
                    {},
                    std::nullopt,
                    u"Plugin writer finished successfully."_qs},
        OutcomeCase{"FailedQuietly", PluginRunStatus::failed, {}, u"Plugin writer failed."_qs, std::nullopt},
        OutcomeCase{"FailedWithText", PluginRunStatus::failed, u"boom"_qs, u"boom"_qs, std::nullopt},
        OutcomeCase{"TimedOut",
                    PluginRunStatus::timedOut,
                    {},
                    u"Plugin writer exceeded its timeout."_qs,
                    std::nullopt},
        OutcomeCase{
            "Cancelled", PluginRunStatus::cancelled, {}, std::nullopt, u"Cancelled Plugin writer."_qs},
        OutcomeCase{"Skipped",
                    PluginRunStatus::skipped,
                    {},
                    std::nullopt,
                    u"Skipped Plugin writer because it was already running."_qs},
        OutcomeCase{"Blocked", PluginRunStatus::blocked, u"refused"_qs, u"refused"_qs, std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(RunsTest, StopEndsARunAsCancelledEvenWhenItsRunnerSaysItSucceeded) {
    open();
    installApproved(manifest(u"writer"_qs, {command(u"go"_qs)}, {u"library.write"_qs}));
    // The runner goes on after the cancellation and would report success when released, so a
    // cancelled record can only come from the manager.
    runner->setHonoursCancellation(false);
    runByHand(*manager, u"writer"_qs, u"R1"_qs, u"/library"_qs);
    turnEventLoop();
    manager->cancel(u"writer"_qs, u"idle"_qs); // not running: nothing happens
    EXPECT_TRUE(manager->runningCommands().contains(u"writer:go"_qs));
    // Cancelling only asks the run to stop. Its entry stays until the runner answers, which keeps
    // the command from being started a second time meanwhile.
    manager->cancel(u"writer"_qs, u"go"_qs);
    EXPECT_TRUE(manager->runningCommands().contains(u"writer:go"_qs)) << "until the runner has returned";
    finishRuns();
    ASSERT_EQ(manager->history().size(), 1);
    const PluginRunRecord& record = manager->history().front();
    EXPECT_EQ(record.status, PluginRunStatus::cancelled);
    // The manager does not merely change the status: the exit code is dropped and the error text
    // replaced, so nothing of the claimed success is left in the record.
    EXPECT_FALSE(record.exitCode);
    EXPECT_EQ(record.standardError, u"Cancelled because plugin execution was suspended."_qs);
    EXPECT_EQ(manager->lastNotice(), u"Cancelled Plugin writer."_qs);
    EXPECT_TRUE(libraryWrites.empty());
}

TEST_F(RunsTest, NoLibraryWriteIsReportedAfterTheEngineWasSwitchedOff) {
    open();
    installApproved(manifest(u"writer"_qs, {command(u"go"_qs)}, {u"library.write"_qs}));
    runner->setHonoursCancellation(false);
    runByHand(*manager, u"writer"_qs, u"R1"_qs, u"/library"_qs);
    // The runner must already hold the run when the engine goes off; the case at hand is a success
    // that arrives afterwards.
    turnEventLoop();
    manager->setEngineEnabled(false, clock->time, berlin());
    finishRuns();
    EXPECT_TRUE(libraryWrites.empty());
    EXPECT_TRUE(manager->runningCommands().isEmpty());
}

// A runner may finish a run inside run() itself, or inside the cancellation of its token: the
// manager's bookkeeping must come out the same, and a cancellation loop must survive the runs it
// ends under it.
TEST_F(RunsTest, ARunnerThatAnswersAtOnceLeavesNothingBehind) {
    runner->setCompletion(ScriptedPluginRunner::Completion::immediately);
    open();
    installApproved(manifest(u"alpha"_qs, {command(u"go"_qs), command(u"other"_qs)}));
    installAutomation(automationManifest(u"auto-one"_qs, appLaunchTrigger(u"auto"_qs, u"go"_qs, 0)));
    runByHand(*manager, u"alpha"_qs, u"R1"_qs);
    PluginEventContext launch;
    launch.id = u"E1"_qs;
    launch.origin = u"app-launch"_qs;
    manager->emitAutomations(PluginTriggerEvent::appLaunch, launch, u"/library"_qs, clock->time, berlin());
    settle();
    EXPECT_TRUE(manager->runningCommands().isEmpty());
    // One record is from the run by hand and one from the automation. Only the automation's run
    // makes a job, hence the single job below.
    EXPECT_EQ(manager->history().size(), 2);
    ASSERT_EQ(manager->recentJobs().size(), 1);
    EXPECT_EQ(manager->recentJobs().front().status, PluginJobStatus::succeeded)
        << "the job is finished, not left running";
    EXPECT_EQ(state(u"auto-one"_qs).lastOutcome, PluginAutomationOutcome::succeeded);

    // Runs whose cancellation completes them synchronously, cancelled all at once.
    runner->setCompletion(ScriptedPluginRunner::Completion::whenReleased);
    runByHand(*manager, u"alpha"_qs, u"R2"_qs);
    // This uses alpha's other command, because a second go would be refused while R2 is running.
    // Two runs are needed so that the first one to end changes the bookkeeping while the
    // cancellation loop still has one to visit.
    runByHand(*manager, u"alpha"_qs, u"R3"_qs, std::nullopt, u"other"_qs);
    turnEventLoop();
    manager->cancelAllRuns();
    // Nothing releases the runs here: the cancellation itself must have ended them.
    settle();
    EXPECT_TRUE(manager->runningCommands().isEmpty());
    EXPECT_EQ(manager->history().front().status, PluginRunStatus::cancelled);
}

// A caller hands in ids read from the published lists, which the call itself replaces (a run and a
// switch re-hash the plugin and reconcile every state): the call goes on with the ids it was given.
// (Built with TAVRINE_SANITIZE, a reference kept into the replaced lists is reported.)
TEST_F(RunsTest, IdsReadFromThePublishedListsOutliveTheirReplacement) {
    open();
    installAutomation(automationManifest(u"alpha"_qs, libraryTrigger(u"auto"_qs, u"go"_qs, 30)));
    {
        // The reference lives only in this block, as the list it points into is replaced during
        // the call. The ids are passed straight from it on purpose; a copy made here would hide
        // the case being tested.
        const InstalledPlugin& listed = manager->plugins().front();
        manager->run(listed.id(), listed.manifest.commands.front().id, PluginTriggerEvent::manual, u"R1"_qs,
                     {}, {}, {});
    }
    EXPECT_EQ(manager->runningCommands(), QSet<QString>{u"alpha:go"_qs});
    {
        const PluginAutomationState& listed = manager->automationStates().front();
        manager->setAutomationEnabled(listed.pluginID, listed.triggerID, false, {}, clock->time, berlin());
    }
    EXPECT_FALSE(state(u"alpha"_qs).enabled);
    // Lets the run reach the runner before the plugin is disabled, so that the runner has a call
    // whose command id can be compared below.
    turnEventLoop();
    manager->setEnabled(manager->plugins().front().id(), false);
    settle();
    ASSERT_EQ(runner->calls().size(), 1);
    EXPECT_EQ(runner->calls().front().context.commandID, u"go"_qs);
    EXPECT_EQ(manager->history().front().status, PluginRunStatus::cancelled) << "disabling stopped its run";
}

TEST_F(RunsTest, AHistoryThatCannotBeSavedIsReportedBesideTheOutcome) {
    open();
    installApproved(manifest(u"alpha"_qs, {command(u"go"_qs)}));
    QDir().mkpath(PluginRegistry(rootPath()).historyFilePath()); // a folder where the file should be
    runByHand(*manager, u"alpha"_qs, u"R1"_qs);
    finishRuns();
    ASSERT_TRUE(manager->lastError());
    // Only the beginning is compared, since the rest gives the reason for the failed save.
    EXPECT_TRUE(
        manager->lastError()->startsWith(u"The run finished, but its history could not be saved: "_qs))
        << manager->lastError()->toStdString();
    EXPECT_EQ(manager->lastNotice(), u"Plugin alpha finished successfully."_qs);

    // The folder is still in the way for this second run, so its history cannot be saved either,
    // yet the error shown must be the run's own.
    runner->setScript([](const ScriptedPluginRunner::Call& call) {
        return ScriptedPluginRunner::recordFor(call, PluginRunStatus::failed, 1);
    });
    runByHand(*manager, u"alpha"_qs, u"R2"_qs);
    finishRuns();
    EXPECT_EQ(manager->lastError(), u"Plugin alpha failed."_qs) << "a failure's outcome replaces it";
}

// The history file is read and written off the main thread: a write that cannot go on (here the
// file is a FIFO nobody writes to, so reading it waits) leaves the main thread free, and the run is
// reported done only once its record is written.
TEST_F(RunsTest, RecordingARunLeavesTheMainThreadFree) {
    open();
    installApproved(manifest(u"alpha"_qs, {command(u"go"_qs)}));
    // The writer thread uses these bytes for the path, so they must live until it is joined.
    const QByteArray fifo = QFile::encodeName(PluginRegistry(rootPath()).historyFilePath());
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);

    // Holds the FIFO's reader until the test lets it go, or for ten seconds when the main thread
    // never comes to say so, because the reader is the main thread itself.
    std::mutex mutex;
    std::condition_variable letGo;
    bool released = false;
    bool readerWaited = false;
    bool heldTooLong = false;
    std::thread writer([&] {
        int fd = -1;
        // Opening a FIFO for writing without blocking fails as long as nobody has it open for
        // reading. The first success therefore proves that the history reader has arrived.
        while ((fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::unique_lock lock(mutex);
        readerWaited = true;
        // Waiting gives up the mutex, so the main thread can read readerWaited and set released.
        // The condition is checked before sleeping too, so a notification that comes early is not
        // lost. The result is false only if ten seconds pass without a release.
        heldTooLong = !letGo.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
        lock.unlock();
        // An empty JSON array stands for a history without runs; closing the FIFO then ends the
        // reader's wait.
        [[maybe_unused]] const ssize_t put = ::write(fd, "[]", 2);
        ::close(fd);
    });

    runByHand(*manager, u"alpha"_qs, u"R1"_qs);
    turnEventLoop();
    runner->releaseAll();
    ASSERT_TRUE(waitUntil([&] {
        const std::lock_guard lock(mutex);
        return readerWaited;
    }));
    // Gives the manager a chance to publish the run too early while the reader is still held.
    turnEventLoop();
    EXPECT_TRUE(manager->hasRunningCommands()) << "done only once recorded";
    EXPECT_TRUE(manager->history().isEmpty());
    {
        const std::lock_guard lock(mutex);
        released = true;
    }
    letGo.notify_all();
    writer.join();
    EXPECT_FALSE(heldTooLong) << "the history was read on the main thread";
    settle();
    ASSERT_EQ(manager->history().size(), 1);
    EXPECT_EQ(manager->history().front().id, u"R1"_qs);
    // Read through a fresh registry, so the record is known to be on disk and not just in the
    // manager's list.
    EXPECT_EQ(PluginRegistry(rootPath()).loadHistory().size(), 1) << "the FIFO was replaced by the file";
}

} // namespace
} // namespace tavrine::testing
