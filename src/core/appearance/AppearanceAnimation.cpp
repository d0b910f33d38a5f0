#include "core/appearance/AppearanceAnimation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace tavrine {
namespace {

// Settle times are found to a tenth of a millisecond, well under one frame.
constexpr double settleStep = 1e-4;
// A spring with no damping never settles; stop looking after this long.
constexpr double longestSettleTime = 60;

} // namespace

double dampedSpringPosition(double response, double dampingFraction, double seconds) {
    if (response <= 0 || seconds <= 0)
        return seconds <= 0 ? 0 : 1;
    const double omega = 2 * std::numbers::pi / response;
    const double d = std::max(dampingFraction, 0.0);
    const double t = seconds;
    if (d < 1) {
        const double omegaD = omega * std::sqrt(1 - d * d);
        return 1 - std::exp(-d * omega * t) *
                       (std::cos(omegaD * t) + (d * omega / omegaD) * std::sin(omegaD * t));
    }
    if (d == 1)
        return 1 - std::exp(-omega * t) * (1 + omega * t);
    const double omegaD = omega * std::sqrt(d * d - 1);
    return 1 -
           std::exp(-d * omega * t) * (std::cosh(omegaD * t) + (d * omega / omegaD) * std::sinh(omegaD * t));
}

double dampedSpringSettleTime(double response, double dampingFraction, double tolerance) {
    if (response <= 0)
        return 0;
    const double d = std::max(dampingFraction, 0.0);
    const double omega = 2 * std::numbers::pi / response;
    // Past this time the oscillation's envelope, e^(-d w t) / sqrt(1 - d^2), is inside the tolerance,
    // so the last time outside it lies before. An overdamped or critical spring approaches its
    // target without crossing it, so the first time inside the tolerance is the answer.
    double horizon = longestSettleTime;
    if (d > 0 && d < 1)
        horizon = std::min(horizon, std::log(1 / (tolerance * std::sqrt(1 - d * d))) / (d * omega));
    double lastOutside = 0;
    for (double t = 0; t <= horizon; t += settleStep) {
        if (std::abs(1 - dampedSpringPosition(response, d, t)) >= tolerance)
            lastOutside = t;
        else if (d >= 1)
            break;
    }
    return lastOutside + settleStep;
}

double AppearanceAnimation::totalDuration() const {
    if (kind == Kind::easeOut)
        return std::max(duration, 0.0);
    // Finding a settle time takes thousands of steps, and a theme has few springs, asked for on every
    // keystroke (the search's progress bar fades in and out with the theme's).
    struct Settled {
        double response;
        double dampingFraction;
        double seconds;
    };
    thread_local std::array<std::optional<Settled>, 4> recent;
    thread_local std::size_t next = 0;
    for (const std::optional<Settled>& settled : recent)
        if (settled && settled->response == response && settled->dampingFraction == dampingFraction)
            return settled->seconds;
    const double seconds = dampedSpringSettleTime(response, dampingFraction);
    recent[next] = Settled{response, dampingFraction, seconds};
    next = (next + 1) % recent.size();
    return seconds;
}

double AppearanceAnimation::progress(double seconds) const {
    if (kind == Kind::spring)
        return dampedSpringPosition(response, dampingFraction, seconds);
    if (duration <= 0 || seconds >= duration)
        return 1;
    if (seconds <= 0)
        return 0;
    const double remaining = 1 - seconds / duration;
    return 1 - remaining * remaining * remaining;
}

} // namespace tavrine
