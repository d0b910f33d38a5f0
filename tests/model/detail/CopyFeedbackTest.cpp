// The copy button's confirmation: every press shows it and starts a timer of its own; the first
// timer to fire ends it.

#include "model/detail/CopyFeedback.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace tavrine {
namespace {

using namespace std::chrono_literals;
using Time = CopyFeedback::Time;

struct FeedbackCase {
    const char* name;
    std::vector<Time> presses;
    // Moments after the presses, and whether the confirmation shows then.
    std::vector<std::pair<Time, bool>> checks;
};

void PrintTo(const FeedbackCase& c, std::ostream* out) {
    *out << c.name;
}

class CopyFeedbackTable : public ::testing::TestWithParam<FeedbackCase> {};

// Replays presses and checks in time order, firing due timers first as the event loop would.
TEST_P(CopyFeedbackTable, ShowsWhileNoTimerSinceTheLastPressHasFired) {
    const FeedbackCase& c = GetParam();
    CopyFeedback feedback;
    size_t press = 0;
    for (const auto& [at, copied] : c.checks) {
        while (press < c.presses.size() && c.presses[press] <= at) {
            feedback.expire(c.presses[press]);
            feedback.press(c.presses[press++]);
        }
        feedback.expire(at);
        EXPECT_EQ(feedback.copied(), copied) << "at " << at.count() << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Presses, CopyFeedbackTable,
    ::testing::Values(FeedbackCase{"never pressed", {}, {{0ms, false}, {5000ms, false}}},
                      FeedbackCase{"one press lasts 0.9 s",
                                   {0ms},
                                   {{0ms, true}, {899ms, true}, {900ms, false}, {2000ms, false}}},
                      FeedbackCase{"a second press does not prolong it",
                                   {0ms, 500ms},
                                   {{500ms, true}, {899ms, true}, {900ms, false}, {1400ms, false}}},
                      FeedbackCase{"presses at 0, 0.5 and 1 s",
                                   {0ms, 500ms, 1000ms},
                                   {{899ms, true},
                                    {900ms, false},
                                    {999ms, false},
                                    {1000ms, true},
                                    {1399ms, true},
                                    {1400ms, false},
                                    {1900ms, false}}},
                      FeedbackCase{"a press just as a timer fires shows again",
                                   {0ms, 900ms},
                                   {{900ms, true}, {1799ms, true}, {1800ms, false}}}));

TEST(CopyFeedback, SaysWhenItsNextTimerFires) {
    CopyFeedback feedback;
    EXPECT_EQ(feedback.nextDeadline(), std::nullopt);
    feedback.press(100ms);
    feedback.press(400ms);
    EXPECT_EQ(feedback.nextDeadline(), 1000ms);
    EXPECT_TRUE(feedback.expire(1000ms));
    EXPECT_EQ(feedback.nextDeadline(), 1300ms);
    // The later timer finds the confirmation already ended.
    EXPECT_FALSE(feedback.expire(1300ms));
    EXPECT_EQ(feedback.nextDeadline(), std::nullopt);
}

} // namespace
} // namespace tavrine
