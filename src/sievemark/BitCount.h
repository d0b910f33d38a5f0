#pragma once

#include <cstdint>

namespace sievemark {

// The set bits of a word. std::popcount becomes a library call on targets without a population-count
// instruction, which costs more than these few operations on every candidate.
constexpr int bitCount(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555'5555'5555'5555ULL;
    bits = (bits & 0x3333'3333'3333'3333ULL) + ((bits >> 2) & 0x3333'3333'3333'3333ULL);
    bits = (bits + (bits >> 4)) & 0x0F0F'0F0F'0F0F'0F0FULL;
    return static_cast<int>((bits * 0x0101'0101'0101'0101ULL) >> 56);
}

} // namespace sievemark
