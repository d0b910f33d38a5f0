/*
 * Decides from shared 3-byte windows whether a candidate can still match a query within an edit
 * budget. computeTrigrams turns the folded query into a set of keys, countSharedTrigrams looks up
 * each window of a candidate in that set, and passesTrigramFilter compares the count with what the
 * budget demands. Keys are compared exactly, so both sides need the same folding.
 */
#include "sievemark/Trigrams.h"

#include <algorithm>

namespace sievemark {

TrigramSet computeTrigrams(ByteSpan folded) {
    TrigramSet keys;
    if (folded.size() < 3)
        return keys;
    for (std::size_t i = 0; i + 2 < folded.size(); ++i) {
        if (folded[i] == ' ' || folded[i + 1] == ' ' || folded[i + 2] == ' ')
            continue;
        // The set keeps a repeated window once: "abcabc" has four windows but gives three keys.
        keys.insert(trigramHash(folded[i], folded[i + 1], folded[i + 2]));
    }
    return keys;
}

std::int64_t countSharedTrigrams(ByteSpan candidate, const TrigramSet& queryTrigrams) {
    if (candidate.size() < 3 || queryTrigrams.empty())
        return 0;
    std::int64_t shared = 0;
    for (std::size_t i = 0; i + 2 < candidate.size(); ++i) {
        if (candidate[i] == ' ' || candidate[i + 1] == ' ' || candidate[i + 2] == ' ')
            continue;
        if (queryTrigrams.contains(trigramHash(candidate[i], candidate[i + 1], candidate[i + 2])))
            ++shared;
    }
    return shared;
}

bool passesTrigramFilter(ByteSpan candidate, const TrigramSet& queryTrigrams, std::int64_t maxEditDistance) {
    if (queryTrigrams.empty())
        return true;
    // Clamped so that 3 x budget cannot overflow; any budget that large passes everything anyway.
    const std::int64_t budget =
        std::clamp<std::int64_t>(maxEditDistance, -(std::int64_t{1} << 40), std::int64_t{1} << 40);
    // Ten keys and a budget of 2 demand 4 shared windows; a budget of 4 gives -2, which even a
    // candidate below 3 bytes meets.
    const auto needed = static_cast<std::int64_t>(queryTrigrams.size()) - 3 * budget;
    return countSharedTrigrams(candidate, queryTrigrams) >= needed;
}

} // namespace sievemark
