#include "sievemark/Subsequences.h"

#include <algorithm>
#include <ranges>

namespace sievemark {

namespace {

constexpr std::size_t wordBits = 64;

template <typename Bytes>
CommonSubsequence commonSubsequenceOf(const Bytes& bytes, const std::array<std::uint64_t, 256>& masks,
                                      std::size_t queryLength, std::int64_t target) {
    const std::size_t q = std::min(queryLength, wordBits);
    if (q == 0)
        return {};
    // Allison and Dix: a zero bit of `open` marks a query position where the common subsequence grew. The
    // bits above the query stay set, so the sum carries out of the word exactly when the subsequence grows
    // by one, and a query of 64 bytes carries out of its own top bit.
    std::uint64_t open = ~std::uint64_t{0};
    std::int64_t length = 0;
    std::int64_t shortOfTarget = 0;
    for (const std::uint8_t byte : bytes) {
        const std::uint64_t taken = open & masks[byte];
        const std::uint64_t sum = open + taken;
        length += sum < open ? 1 : 0;
        open = sum | (open - taken);
        shortOfTarget += length < target ? 1 : 0;
    }
    return {length, target <= 0 ? 0 : shortOfTarget + 1};
}

} // namespace

CommonSubsequence commonSubsequence(ByteSpan candidate, const std::array<std::uint64_t, 256>& masks,
                                    std::size_t queryLength, std::int64_t target) {
    return commonSubsequenceOf(candidate, masks, queryLength, target);
}

CommonSubsequence commonSubsequenceFromEnd(ByteSpan candidate,
                                           const std::array<std::uint64_t, 256>& reversedMasks,
                                           std::size_t queryLength, std::int64_t target) {
    return commonSubsequenceOf(std::views::reverse(candidate), reversedMasks, queryLength, target);
}

bool holdsPiecesInOrder(ByteSpan candidate, const std::array<std::uint64_t, 256>& masks, std::uint64_t starts,
                        std::uint64_t ends) {
    // Bit i: the piece holding query byte i has occurred up to that byte. A byte extends a piece by one
    // position at most, since the shift reads the bits from before it; the start bits are joined off the
    // chain that carries `held` from byte to byte.
    std::uint64_t held = 0;
    for (const std::uint8_t byte : candidate) {
        const std::uint64_t matches = masks[byte];
        held = (held | (starts & matches)) | ((held << 1) & matches);
    }
    return (held & ends) == ends;
}

} // namespace sievemark
