/*
 * Pins down how ScriptedPluginRunner answers run(): at once by default, or only on release when
 * completion is set to whenReleased, with cancellation and the runner's destruction also ending
 * held runs. The builders make a plugin, a command and a context that vary between runs by run ID
 * alone, so that ID is what tests use to tell runs apart and release them. The last test checks
 * CancelToken by itself, since the cancellation cases count on its handlers running inside
 * cancel().
 */
#include "support/ScriptedPluginRunner.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

using Call = ScriptedPluginRunner::Call;

InstalledPlugin plugin() {
    InstalledPlugin p;
    p.manifest.id = u"demo.tools"_qs;
    p.manifest.name = u"Demo"_qs;
    return p;
}

PluginCommand command() {
    PluginCommand c;
    c.id = u"run"_qs;
    c.title = u"Run"_qs;
    return c;
}

PluginRunContext context(const QString& runID) {
    PluginRunContext c;
    c.runID = runID;
    c.pluginID = u"demo.tools"_qs;
    c.commandID = u"run"_qs;
    c.automationID = u"demo.tools:nightly"_qs;
    return c;
}

TEST(ScriptedPluginRunnerTest, AnswersAtOnceWithTheScriptedRecord) {
    ScriptedPluginRunner runner;
    QFuture<PluginRunRecord> future = runner.run(plugin(), command(), context(u"R1"_qs), CancelToken());
    // result() blocks on an unfinished future, so this assertion ends the test before a held run
    // could hang it.
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(future.result().status, PluginRunStatus::succeeded);
    EXPECT_EQ(future.result().id, u"R1"_qs);
    EXPECT_EQ(future.result().automationID, u"demo.tools:nightly"_qs);

    runner.setScript([](const Call& call) {
        return ScriptedPluginRunner::recordFor(call, PluginRunStatus::failed, 2, QString(), u"boom"_qs);
    });
    const PluginRunRecord failed = runner.run(plugin(), command(), context(u"R2"_qs), CancelToken()).result();
    EXPECT_EQ(failed.status, PluginRunStatus::failed);
    EXPECT_EQ(failed.exitCode, 2);
    EXPECT_EQ(failed.standardError, u"boom"_qs);
    // The run made before setScript is recorded too, which puts R2 at index 1; the size is
    // asserted first so that the index is valid.
    ASSERT_EQ(runner.calls().size(), 2);
    EXPECT_EQ(runner.calls()[1].context.runID, u"R2"_qs);
}

TEST(ScriptedPluginRunnerTest, HeldRunsFinishWhenReleased) {
    ScriptedPluginRunner runner;
    runner.setCompletion(ScriptedPluginRunner::Completion::whenReleased);
    QFuture<PluginRunRecord> first = runner.run(plugin(), command(), context(u"R1"_qs), CancelToken());
    QFuture<PluginRunRecord> second = runner.run(plugin(), command(), context(u"R2"_qs), CancelToken());
    EXPECT_FALSE(first.isFinished());
    EXPECT_EQ(runner.heldRunIDs(), (QStringList{u"R1"_qs, u"R2"_qs}));
    // A held call is already recorded, so the record can be built from R2's own call before its
    // release.
    PluginRunRecord timedOut =
        ScriptedPluginRunner::recordFor(runner.calls()[1], PluginRunStatus::timedOut, 15);
    // R2 leaves before R1, so release order is free. Once released an ID is no longer held: the
    // second release returns false and releaseAll counts only R1.
    EXPECT_TRUE(runner.release(u"R2"_qs, timedOut));
    EXPECT_EQ(second.result(), timedOut);
    EXPECT_FALSE(runner.release(u"R2"_qs));
    EXPECT_EQ(runner.releaseAll(), 1);
    EXPECT_EQ(first.result().status, PluginRunStatus::succeeded);
}

TEST(ScriptedPluginRunnerTest, CancellationEndsAHeldRunUnlessIgnored) {
    ScriptedPluginRunner runner;
    runner.setCompletion(ScriptedPluginRunner::Completion::whenReleased);
    CancelToken token;
    QFuture<PluginRunRecord> future = runner.run(plugin(), command(), context(u"R1"_qs), token);
    token.cancel();
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(future.result().status, PluginRunStatus::cancelled);
    EXPECT_TRUE(runner.heldRunIDs().isEmpty());

    // Completion is still whenReleased here, so result() would block if a token cancelled
    // beforehand did not end the run at once.
    CancelToken already;
    already.cancel();
    EXPECT_EQ(runner.run(plugin(), command(), context(u"R2"_qs), already).result().status,
              PluginRunStatus::cancelled);

    // With cancellation ignored the run stays held, and its later release reports success, not
    // cancelled.
    runner.setHonoursCancellation(false);
    CancelToken ignored;
    QFuture<PluginRunRecord> stubborn = runner.run(plugin(), command(), context(u"R3"_qs), ignored);
    ignored.cancel();
    EXPECT_FALSE(stubborn.isFinished());
    runner.release(u"R3"_qs);
    EXPECT_EQ(stubborn.result().status, PluginRunStatus::succeeded);
}

TEST(ScriptedPluginRunnerTest, HeldRunsEndWhenTheRunnerGoesAway) {
    // Declared outside the block so that it outlives the runner, whose destruction must finish it.
    QFuture<PluginRunRecord> future;
    {
        ScriptedPluginRunner runner;
        runner.setCompletion(ScriptedPluginRunner::Completion::whenReleased);
        future = runner.run(plugin(), command(), context(u"R1"_qs), CancelToken());
    }
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(future.result().status, PluginRunStatus::cancelled);
}

TEST(CancelTokenTest, HandlersRunOnceAndAtOnceWhenAlreadyCancelled) {
    CancelToken token;
    int calls = 0;
    token.onCancel([&] { ++calls; });
    EXPECT_FALSE(token.isCancelled());
    // Copies share one state: cancelling the copy cancels the token, and the second cancel() does
    // not run the handler again.
    const CancelToken copy = token;
    copy.cancel();
    token.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(calls, 1);
    // A handler added after cancellation runs immediately and alone: 1 + 10 gives 11, where a
    // repeat of the first would give 12.
    token.onCancel([&] { calls += 10; });
    EXPECT_EQ(calls, 11);
}

} // namespace
