#include "model/detail/CopyFeedback.h"

#include <algorithm>

namespace tavrine {

void CopyFeedback::press(Time now) {
    // A timer due at this very moment fires before the press is confirmed.
    expire(now);
    copied_ = true;
    deadlines_.push_back(now + duration);
    std::sort(deadlines_.begin(), deadlines_.end());
}

bool CopyFeedback::expire(Time now) {
    const auto due = std::upper_bound(deadlines_.begin(), deadlines_.end(), now);
    if (due == deadlines_.begin())
        return false;
    deadlines_.erase(deadlines_.begin(), due);
    const bool ended = copied_;
    copied_ = false;
    return ended;
}

} // namespace tavrine
