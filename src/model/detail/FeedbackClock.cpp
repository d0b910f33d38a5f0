/*
 * Backs the feedback clock with the standard steady clock and Qt's single-shot timers, behind one
 * shared instance.
 */
#include "model/detail/FeedbackClock.h"

#include <QTimer>

namespace tavrine {

namespace {

class SystemFeedbackClock final : public FeedbackClock {
public:
    Time now() const override {
        return std::chrono::duration_cast<Time>(std::chrono::steady_clock::now().time_since_epoch());
    }

    void callAfter(Time delay, QObject* context, std::function<void()> fire) override {
        QTimer::singleShot(delay, Qt::PreciseTimer, context, std::move(fire));
    }
};

} // namespace

FeedbackClock& FeedbackClock::system() {
    // Built on the first call and shared by every caller, who must not delete it.
    static SystemFeedbackClock clock;
    return clock;
}

} // namespace tavrine
