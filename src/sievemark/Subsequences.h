#pragma once

#include "sievemark/TextFolding.h"

#include <array>
#include <cstdint>

namespace sievemark {

// Bit-parallel tests of whether, and how much of, a query of 1 to 64 bytes occurs in a candidate in order.
// Bit i of masks[b] is set when query byte i is b.

// The longest common subsequence of the query and the candidate, with the fewest leading candidate bytes that
// share `target` bytes with the query in order (one more than the candidate has when it shares fewer). A
// query within d edits of some part of the candidate (a transposed pair costs one edit and keeps one byte in
// order) shares at least q - d bytes with that part, so a short common subsequence rules out the distances
// above and the subsequence stages at once, and every part within budget ends at or after the point where q -
// d bytes are reached.
struct CommonSubsequence {
    std::int64_t length = 0;
    std::int64_t reachedAt = 0;

    friend bool operator==(const CommonSubsequence&, const CommonSubsequence&) = default;
};
CommonSubsequence commonSubsequence(ByteSpan candidate, const std::array<std::uint64_t, 256>& masks,
                                    std::size_t queryLength, std::int64_t target);

// The same read from the end, with the masks of the reversed query: reachedAt counts trailing bytes.
CommonSubsequence commonSubsequenceFromEnd(ByteSpan candidate,
                                           const std::array<std::uint64_t, 256>& reversedMasks,
                                           std::size_t queryLength, std::int64_t target);

// Whether every piece of the query occurs in the candidate in order, each on its own: starts and ends hold
// the bits of each piece's first and last byte (for the whole query, bit 0 and bit q - 1).
bool holdsPiecesInOrder(ByteSpan candidate, const std::array<std::uint64_t, 256>& masks, std::uint64_t starts,
                        std::uint64_t ends);

} // namespace sievemark
