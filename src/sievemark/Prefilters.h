#pragma once

#include "sievemark/TextFolding.h"

#include <array>
#include <bit>
#include <cstdint>

namespace sievemark {

// Bits 0-25 letters, 26-35 digits, 36 underscore; bit 63 marks a byte of 0x80 or above.
const std::array<std::uint64_t, 256>& charBitmaskLookup();

// The mask bits a lookup entry may contribute: the not-ASCII marker never enters a character mask.
inline constexpr std::uint64_t charBitmaskMask = 0x1F'FFFF'FFFFULL;

// Bucket of a two-byte letter (Latin-1, Greek, Cyrillic): 27 shared buckets in bits 37-63.
constexpr unsigned charBitmaskBit2Byte(std::uint8_t lead, std::uint8_t second) {
    return 37u + static_cast<unsigned>((lead ^ second) % 27);
}

// Which characters occur in already folded bytes, independent of order and count.
std::uint64_t computeCharBitmask(ByteSpan folded);

struct CharBitmaskCheck {
    std::uint64_t mask = 0;
    bool isASCII = true;

    friend bool operator==(const CharBitmaskCheck&, const CharBitmaskCheck&) = default;
};

// The mask of the folded form of raw bytes, and whether every byte is ASCII, in one pass for ASCII text.
CharBitmaskCheck computeCharBitmaskWithASCIICheck(ByteSpan raw);

// The mask that computeCharBitmask would give on the folded bytes, without writing them.
std::uint64_t computeCharBitmaskCaseInsensitive(ByteSpan raw);

// A candidate may lack at most maxEditDistance of the query's character classes.
constexpr bool passesCharBitmask(std::uint64_t queryMask, std::uint64_t candidateMask,
                                 std::int64_t maxEditDistance) {
    return std::popcount(queryMask & ~candidateMask) <= maxEditDistance;
}

// A lower bound only: a candidate may be any amount longer than the query.
constexpr bool passesLengthBounds(std::int64_t candidateLength, std::int64_t queryLength,
                                  std::int64_t maxEditDistance) {
    return queryLength - maxEditDistance <= candidateLength;
}

} // namespace sievemark
