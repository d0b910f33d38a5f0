#pragma once

namespace tavrine {

// How a state change animates: a damped spring (response in seconds, damping fraction) or an
// ease-out curve of a fixed duration. The drawing layer runs it as a linear clock mapped through
// progress().
struct AppearanceAnimation {
    enum class Kind { spring, easeOut };

    Kind kind = Kind::easeOut;
    double response = 0;        // spring: seconds one undamped oscillation would take
    double dampingFraction = 1; // spring: 1 is critically damped, below 1 overshoots
    double duration = 0;        // ease-out: seconds

    static AppearanceAnimation spring(double response, double dampingFraction) {
        return {Kind::spring, response, dampingFraction, 0};
    }
    static AppearanceAnimation easeOut(double duration) { return {Kind::easeOut, 0, 1, duration}; }

    friend bool operator==(const AppearanceAnimation&, const AppearanceAnimation&) = default;

    // Seconds until the animation is at rest: the ease-out's duration, or the time after which a
    // spring stays within settleTolerance of its target. Computed by stepping the spring, so a
    // caller that runs an animation asks once, not per frame.
    double totalDuration() const;
    // Position between start (0) and target (1) after `seconds`; a spring may overshoot 1 on the
    // way and is within settleTolerance of 1 from totalDuration() on, where the caller stops it.
    double progress(double seconds) const;

    // A spring counts as at rest once it stays this close to its target (a thousandth of the
    // distance: below a pixel for anything the interface moves).
    static constexpr double settleTolerance = 0.001;
};

// The damped spring's position at `seconds`, from 0 towards 1, with angular frequency 2*pi/response.
double dampedSpringPosition(double response, double dampingFraction, double seconds);
// The time after which that position stays within `tolerance` of 1.
double dampedSpringSettleTime(double response, double dampingFraction,
                              double tolerance = AppearanceAnimation::settleTolerance);

} // namespace tavrine
