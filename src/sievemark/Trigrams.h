#pragma once

#include "sievemark/TextFolding.h"

#include <array>
#include <cstdint>
#include <unordered_set>

namespace sievemark {

using TrigramSet = std::unordered_set<std::uint32_t>;

constexpr std::uint32_t trigramHash(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
    return static_cast<std::uint32_t>(b0) | (static_cast<std::uint32_t>(b1) << 8) |
           (static_cast<std::uint32_t>(b2) << 16);
}

// A 4096-bit summary of a set of keys: a key whose bit is clear is certainly not in the set, so most
// candidate windows are turned away without searching the keys.
struct TrigramFilter {
    std::array<std::uint64_t, 64> bits{};

    static constexpr std::uint32_t slot(std::uint32_t key) { return (key * 2654435761U) >> 20; }
    void insert(std::uint32_t key) { bits[slot(key) >> 6] |= std::uint64_t{1} << (slot(key) & 63U); }
    bool mayContain(std::uint32_t key) const { return (bits[slot(key) >> 6] >> (slot(key) & 63U)) & 1U; }
};

// Keys of every 3-byte window of folded bytes that holds no space; empty below 3 bytes.
TrigramSet computeTrigrams(ByteSpan folded);

// Candidate windows (without a space) whose key is in the set; a repeated window counts each time.
std::int64_t countSharedTrigrams(ByteSpan candidate, const TrigramSet& queryTrigrams);

// Each edit can break at most three windows, so a match keeps all but 3 x maxEditDistance of them.
bool passesTrigramFilter(ByteSpan candidate, const TrigramSet& queryTrigrams, std::int64_t maxEditDistance);

} // namespace sievemark
