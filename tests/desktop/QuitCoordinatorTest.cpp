/*
 * Drives a QuitCoordinator with a fake plugin manager, counting hooks and a clock moved by hand,
 * so neither an event loop nor real time takes part. A quit request stops the automations, cancels
 * the plugin runs, and then either quits or leaves a step with the clock. Passing the clock runs
 * that step, which quits or queues the next wait. The tests steer this through the fake's running
 * flag and read the result from the counters in Fixture.
 */
#include "desktop/QuitCoordinator.h"

#include <gtest/gtest.h>

#include <deque>

namespace tavrine {
namespace {

class FakePlugins final : public PluginManagerPort {
public:
    bool running = false;
    int cancelled = 0;

    bool engineEnabled() const override { return true; }
    std::optional<QString> lastError() const override { return std::nullopt; }
    void setLastError(const std::optional<QString>&) override {}
    void emitAutomations(PluginTriggerEvent, const PluginEventContext&, const std::optional<QString>&,
                         Timestamp, const ScheduleCalendar&) override {}
    void setLibraryWriteHook(LibraryWriteHook) override {}
    void cancelAllRuns() override { ++cancelled; }
    bool hasRunningCommands() const override { return running; }
};

// Waits that pass only when the test says so, so the poll is counted rather than timed.
struct ManualClock {
    std::deque<std::function<void()>> waiting;
    std::vector<std::chrono::milliseconds> intervals;

    QuitCoordinator::Wait wait() {
        return [this](std::chrono::milliseconds interval, std::function<void()> step) {
            intervals.push_back(interval);
            waiting.push_back(std::move(step));
        };
    }
    // Lets one wait pass; false when nothing waits.
    bool pass() {
        if (waiting.empty())
            return false;
        // Taken out and popped before it runs, because the step may call wait() again and push its
        // successor onto this same deque.
        std::function<void()> step = std::move(waiting.front());
        waiting.pop_front();
        step();
        return true;
    }
};

struct Fixture {
    FakePlugins plugins;
    bool modelAlive = true;
    int automationStops = 0;
    int quits = 0;
    ManualClock clock;
    // Declared last because members are built in order of declaration: its initialiser calls
    // clock.wait(), and its hooks reach plugins and the counters through this.
    QuitCoordinator coordinator{
        QuitCoordinator::Hooks{[this]() -> PluginManagerPort* { return modelAlive ? &plugins : nullptr; },
                               [this] { ++automationStops; }, [this] { ++quits; }},
        clock.wait()};
};

struct PollCase {
    const char* name;
    int stopsAfterWaits; // -1: never stops
    int expectedWaits;
};

void PrintTo(const PollCase& c, std::ostream* out) {
    *out << c.name;
}

class QuitPollTest : public ::testing::TestWithParam<PollCase> {};

TEST_P(QuitPollTest, QuitWaitsForRunningCommandsAtMostSixtyTimesFiftyMilliseconds) {
    const PollCase& c = GetParam();
    Fixture f;
    // Both -1 and positive values start with a command running; 0 expects the quit inside
    // requestQuit() itself.
    f.plugins.running = c.stopsAfterWaits != 0;
    f.coordinator.requestQuit();
    EXPECT_EQ(f.automationStops, 1);
    EXPECT_EQ(f.plugins.cancelled, 1);

    int waits = 0;
    while (f.quits == 0) {
        // Leaves the test when no step is queued; otherwise the loop would spin forever, since
        // pass() on an empty deque changes nothing.
        ASSERT_FALSE(f.clock.waiting.empty()) << "the quit neither happened nor waits";
        ++waits;
        // Cleared before the pass, so the step run by this very wait sees it: with 20, the
        // twentieth step quits and waits ends at 20. A value of -1 never matches, and the quit
        // comes at step 60, after 60 x 50 ms = 3 s.
        if (waits == c.stopsAfterWaits)
            f.plugins.running = false;
        f.clock.pass();
    }
    EXPECT_EQ(waits, c.expectedWaits);
    EXPECT_EQ(f.quits, 1);
    EXPECT_TRUE(f.clock.waiting.empty());
    EXPECT_FALSE(f.coordinator.isQuitPending());
    for (const std::chrono::milliseconds interval : f.clock.intervals)
        EXPECT_EQ(interval, std::chrono::milliseconds(50));
}

INSTANTIATE_TEST_SUITE_P(Commands, QuitPollTest,
                         ::testing::Values(PollCase{"NoneRunning", 0, 0},
                                           PollCase{"StopWithinTheFirstWait", 1, 1},
                                           PollCase{"StopAfterTwentyWaits", 20, 20},
                                           PollCase{"NeverStop", -1, 60}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(QuitCoordinatorTest, SecondRequestWhileWaitingStartsNoSecondPoll) {
    Fixture f;
    f.plugins.running = true;
    f.coordinator.requestQuit();
    ASSERT_TRUE(f.coordinator.isQuitPending());
    ASSERT_EQ(f.clock.waiting.size(), 1u);

    f.coordinator.requestQuit();
    EXPECT_EQ(f.clock.waiting.size(), 1u);
    EXPECT_EQ(f.plugins.cancelled, 2); // each request still asks the commands to stop
    EXPECT_EQ(f.quits, 0);

    f.plugins.running = false;
    f.clock.pass();
    EXPECT_EQ(f.quits, 1);
}

TEST(QuitCoordinatorTest, WithoutTheModelTheApplicationQuitsAtOnce) {
    Fixture f;
    f.modelAlive = false;
    // Set so that a wait would follow if the plugins were asked; the hook returns null, so nothing
    // is cancelled or awaited.
    f.plugins.running = true;
    f.coordinator.requestQuit();
    EXPECT_EQ(f.quits, 1);
    EXPECT_EQ(f.plugins.cancelled, 0);
    EXPECT_TRUE(f.clock.waiting.empty());
}

TEST(QuitCoordinatorTest, EndingTheApplicationStopsPluginActivityAgain) {
    Fixture f;
    f.coordinator.willTerminate();
    EXPECT_EQ(f.automationStops, 1);
    EXPECT_EQ(f.plugins.cancelled, 1);
    EXPECT_EQ(f.quits, 0);
}

} // namespace
} // namespace tavrine
