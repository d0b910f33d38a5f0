/*
 * Checks the timing curves of the springs and the ease-out: where they start, how they approach 1,
 * and when they count as finished. The spring table gives expected settling times, and the test
 * samples the curve around the settling time to confirm it.
 */
#include "core/appearance/AppearanceAnimation.h"
#include "support/TableRows.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrine;

namespace {

struct SpringCase {
    double response;
    double damping;
    double settleSeconds; // to the millisecond
};

void PrintTo(const SpringCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "response", c.response, "damping", c.damping);
}

class DampedSpringTest : public ::testing::TestWithParam<SpringCase> {};

TEST_P(DampedSpringTest, SettlesWhenItLastLeavesTheTolerance) {
    const SpringCase& c = GetParam();
    const AppearanceAnimation spring = AppearanceAnimation::spring(c.response, c.damping);
    const double settle = spring.totalDuration();
    // The table is rounded to a millisecond, so the checks below use the computed time: they step
    // as finely as 0.0002 s around it.
    EXPECT_NEAR(settle, c.settleSeconds, 0.001);
    // Inside the tolerance from then on, and outside it just before.
    for (double t = settle; t < settle + 1; t += 0.0005)
        ASSERT_LT(std::abs(1 - spring.progress(t)), AppearanceAnimation::settleTolerance) << t;
    // Catches a duration that is too long, which the loop above would let through.
    EXPECT_GE(std::abs(1 - spring.progress(settle - 0.0002)), AppearanceAnimation::settleTolerance);
    EXPECT_EQ(spring.progress(0), 0.0);
}

INSTANTIATE_TEST_SUITE_P(ThemeAndPanelSprings, DampedSpringTest,
                         ::testing::Values(SpringCase{0.18, 0.85, 0.251}, SpringCase{0.16, 0.85, 0.223},
                                           SpringCase{0.42, 0.85, 0.585}, SpringCase{0.22, 1.0, 0.323},
                                           SpringCase{0.20, 1.0, 0.294}));

TEST(AppearanceAnimationTest, AnUnderdampedSpringOvershootsAndACriticalOneDoesNot) {
    bool overshoots = false;
    for (double t = 0; t < 0.3; t += 0.001)
        overshoots = overshoots || AppearanceAnimation::spring(0.18, 0.85).progress(t) > 1;
    EXPECT_TRUE(overshoots);
    // The critically damped spring must also never step back: each sample is at least the one
    // before and at most 1.
    double previous = 0;
    for (double t = 0; t < 0.5; t += 0.001) {
        const double x = AppearanceAnimation::spring(0.22, 1.0).progress(t);
        ASSERT_LE(x, 1.0);
        ASSERT_GE(x, previous);
        previous = x;
    }
}

TEST(AppearanceAnimationTest, EaseOutRunsItsDurationFastFirst) {
    const AppearanceAnimation easeOut = AppearanceAnimation::easeOut(0.12);
    EXPECT_EQ(easeOut.totalDuration(), 0.12);
    EXPECT_EQ(easeOut.progress(0), 0.0);
    // Half the time covers far more than half the way, as on a cubic curve: 1 - (1 - 0.5)^3 =
    // 0.875.
    EXPECT_NEAR(easeOut.progress(0.06), 0.875, 1e-12);
    EXPECT_EQ(easeOut.progress(0.12), 1.0);
    EXPECT_EQ(easeOut.progress(5), 1.0);
}

// A zero duration or response leaves nothing to divide the time by, so the result must be the end
// value; the ease-out gives it even at time 0.
TEST(AppearanceAnimationTest, DegenerateAnimationsEndAtOnce) {
    EXPECT_EQ(AppearanceAnimation::easeOut(0).progress(0), 1.0);
    EXPECT_EQ(AppearanceAnimation::spring(0, 0.8).totalDuration(), 0.0);
    EXPECT_EQ(AppearanceAnimation::spring(0, 0.8).progress(0.01), 1.0);
}

} // namespace
