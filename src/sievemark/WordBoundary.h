#pragma once

#include "sievemark/TextFolding.h"

#include <cstdint>
#include <vector>

namespace sievemark {

// Whether a byte starts a word, judged from the byte before it alone.
constexpr bool isWordBoundaryFromPrev(std::uint8_t prev, std::uint8_t current) {
    if (prev == '_' || (prev >= '0' && prev <= '9'))
        return true;
    if (prev >= 'a' && prev <= 'z')
        return current >= 'A' && current <= 'Z';
    if (prev >= 'A' && prev <= 'Z')
        return false;
    if (isMultiByteLead(prev))
        return false;
    if (prev >= 0x80 && prev <= 0xBF)
        return false;
    return true;
}

// True at position 0, false past the end.
bool isWordBoundary(std::int64_t at, ByteSpan bytes);

inline bool isASCIIAlphanumeric(std::uint8_t byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// A lower-case ASCII letter followed by an upper-case one.
bool isCamelCaseBoundary(std::int64_t at, ByteSpan bytes);

// Bit i set when position i (below 64) starts a word.
std::uint64_t computeBoundaryMask(ByteSpan bytes);

// The boundary mask indexed by folded positions but decided on the unfolded bytes, so that camel case
// survives folding.
std::uint64_t computeBoundaryMaskCompressed(ByteSpan originalBytes, bool isASCII);

// Word starts of folded bytes: the mask's bits, then every position from 64 on where the boundary rule holds.
std::int64_t countWordStarts(ByteSpan folded, std::uint64_t boundaryMask);

// Writes the first byte of every word start, in order, into wordInitials (doubling it when full); returns how
// many were written.
std::int64_t collectWordInitials(ByteSpan folded, std::uint64_t boundaryMask,
                                 std::vector<std::uint8_t>& wordInitials);

} // namespace sievemark
