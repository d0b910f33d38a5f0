#pragma once

// Time for a view's brief feedback (a copy button's confirmation): a monotonic "now" and one-shot
// calls after a delay. The system clock runs them on Qt's timers; tests drive a clock of their own
// by hand, so a 0.9-second confirmation is checked without waiting for it.

#include <QObject>

#include <chrono>
#include <functional>

namespace tavrine {

class FeedbackClock {
public:
    using Time = std::chrono::milliseconds;

    virtual ~FeedbackClock() = default;
    virtual Time now() const = 0;
    // Calls `fire` once `delay` has passed, on the main thread, unless `context` is gone by then.
    virtual void callAfter(Time delay, QObject* context, std::function<void()> fire) = 0;

    // The steady clock with Qt's precise timers.
    static FeedbackClock& system();
};

} // namespace tavrine
