#pragma once

// The "Copied" confirmation of a copy button. Each press shows it and starts a timer of its own;
// whichever pending timer fires first ends it, so a second press within the time copies again but
// does not make the confirmation last longer, and a press made while an earlier timer is pending
// may be confirmed for less than the full time.

#include <chrono>
#include <optional>
#include <vector>

namespace tavrine {

class CopyFeedback {
public:
    using Time = std::chrono::milliseconds; // on a monotonic clock
    static constexpr Time duration{900};

    // A press at `now`: the confirmation shows and a timer runs until now + duration.
    void press(Time now);
    // Fires the timers due by `now`; true when that ended the confirmation.
    bool expire(Time now);

    bool copied() const { return copied_; }
    // When the earliest pending timer fires; none when no timer is pending.
    std::optional<Time> nextDeadline() const {
        return deadlines_.empty() ? std::nullopt : std::optional<Time>(deadlines_.front());
    }

private:
    bool copied_ = false;
    std::vector<Time> deadlines_; // ascending
};

} // namespace tavrine
