#pragma once

#include "core/text/Timestamp.h"

#include <cstdint>
#include <optional>

namespace tavrine {

// The copy usage of one entry, as the metadata store keeps it.
struct SearchUsageSnapshot {
    std::int64_t copyCount = 0;
    std::optional<Timestamp> lastCopiedAt; // none when never recorded

    friend bool operator==(const SearchUsageSnapshot&, const SearchUsageSnapshot&) = default;
};

} // namespace tavrine
