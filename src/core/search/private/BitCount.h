#pragma once

#include <cstdint>

namespace tavrine {

// The set bits of a word, inline. The build targets baseline x86-64, which lacks the popcnt
// instruction, so std::popcount calls libgcc's routine: a call per word in loops over every slot.
inline int bitCount(std::uint64_t word) {
    word -= (word >> 1) & 0x5555555555555555u;
    word = (word & 0x3333333333333333u) + ((word >> 2) & 0x3333333333333333u);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((word * 0x0101010101010101u) >> 56);
}

} // namespace tavrine
