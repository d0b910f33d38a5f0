#include "sievemark/Subsequences.h"

#include <algorithm>
#include <cstddef>

namespace sievemark {

namespace {

constexpr std::size_t wordBits = 64;

// Reads `count` bytes from `first` on, one `step` (1 or -1) apart.
template <std::ptrdiff_t step>
CommonSubsequence commonSubsequenceOf(const std::uint8_t* first, std::size_t count,
                                      const std::array<std::uint64_t, 256>& masks, std::size_t queryLength,
                                      std::int64_t target) {
    const std::size_t q = std::min(queryLength, wordBits);
    if (q == 0)
        return {};
    // Allison and Dix: a zero bit of `open` marks a query position where the common subsequence grew. The
    // bits above the query stay set, so the sum carries out of the word exactly when the subsequence grows
    // by one, and a query of 64 bytes carries out of its own top bit.
    std::uint64_t open = ~std::uint64_t{0};
    std::int64_t length = 0;
    // lastAt[l]: the last byte after which the subsequence was l long. One store a byte keeps the point
    // where it grew to the target off the chain that carries `open`.
    std::array<std::int64_t, wordBits + 1> lastAt;
    const auto before = static_cast<std::size_t>(
        std::clamp<std::int64_t>(target - 1, 0, static_cast<std::int64_t>(wordBits)));
    lastAt[before] = -1;
    auto read = [&](std::size_t at) {
        const std::uint64_t taken = open & masks[first[static_cast<std::ptrdiff_t>(at) * step]];
        const std::uint64_t sum = open + taken;
        length += sum < open ? 1 : 0;
        open = sum | (open - taken);
        lastAt[static_cast<std::size_t>(length)] = static_cast<std::int64_t>(at);
    };
    std::size_t at = 0;
    // Two bytes a turn: the loop's own counting is a good part of so short a body.
    for (; at + 2 <= count; at += 2) {
        read(at);
        read(at + 1);
    }
    if (at < count)
        read(at);
    if (target <= 0)
        return {length, 0};
    if (length < target)
        return {length, static_cast<std::int64_t>(count) + 1};
    return {length, lastAt[before] + 2};
}

} // namespace

CommonSubsequence commonSubsequence(ByteSpan candidate, const std::array<std::uint64_t, 256>& masks,
                                    std::size_t queryLength, std::int64_t target) {
    return commonSubsequenceOf<1>(candidate.data(), candidate.size(), masks, queryLength, target);
}

CommonSubsequence commonSubsequenceFromEnd(ByteSpan candidate,
                                           const std::array<std::uint64_t, 256>& reversedMasks,
                                           std::size_t queryLength, std::int64_t target) {
    if (candidate.empty())
        return commonSubsequence(candidate, reversedMasks, queryLength, target);
    return commonSubsequenceOf<-1>(candidate.data() + candidate.size() - 1, candidate.size(), reversedMasks,
                                   queryLength, target);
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
