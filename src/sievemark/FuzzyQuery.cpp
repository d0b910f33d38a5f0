/*
 * Derives from one query and its config the limits, score bound, trigram order and bit masks kept
 * with it. The constructor works in a fixed order: the chosen algorithm sets the edit budget or
 * the atoms, and the atoms then decide which bits mark piece starts and ends.
 */
#include "sievemark/FuzzyQuery.h"

#include "sievemark/SaturatingArithmetic.h"
#include "sievemark/TextFolding.h"

#include <algorithm>

namespace sievemark {

namespace {

// Atoms are offsets and lengths into bytes. Runs of spaces give no empty atoms: "ab  c" yields {0,
// 2} and {4, 1}.
std::vector<QueryAtom> spaceSeparatedAtoms(const std::vector<std::uint8_t>& bytes) {
    std::vector<QueryAtom> atoms;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] == ' ') {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < bytes.size() && bytes[i] != ' ')
            ++i;
        atoms.push_back({static_cast<std::int64_t>(start), static_cast<std::int64_t>(i - start)});
    }
    return atoms;
}

// Every byte scoring a match plus the whitespace bonus, the first byte's bonus counted `multiplier` times.
std::int64_t perfectPieceScore(std::int64_t length, const SmithWatermanConfig& sw) {
    const std::int64_t matches = saturatingMul(length, sw.scoreMatch);
    // With length 3 and multiplier 2 this counts 3 + 2 - 1 = 4 bonuses.
    const std::int64_t bonusCount = saturatingAdd(length, saturatingAdd(sw.bonusFirstCharMultiplier, -1));
    return saturatingAdd(matches, saturatingMul(sw.bonusBoundaryWhitespace, bonusCount));
}

} // namespace

FuzzyQuery::FuzzyQuery(std::string original, std::vector<std::uint8_t> lowercased, std::uint64_t charBitmask,
                       TrigramSet trigrams, bool containsSpaces, MatchConfig config)
    : original_(std::move(original))
    , lowercased_(std::move(lowercased))
    , charBitmask_(charBitmask)
    , trigrams_(std::move(trigrams))
    , containsSpaces_(containsSpaces)
    , config_(std::move(config)) {
    // From here on the members are read, as the parameters have been moved from.
    const auto n = static_cast<std::int64_t>(lowercased_.size());
    if (const auto* ed = std::get_if<EditDistanceConfig>(&config_.algorithm)) {
        // Fewer than half of the bytes may be edited, except that lengths below 3 get 1: length 4
        // allows 1, length 7 allows 3.
        const std::int64_t lengthCap = n < 3 ? 1 : (n - 1) / 2;
        const std::int64_t configCap =
            n < ed->longQueryThreshold ? ed->maxEditDistance : ed->longQueryMaxEditDistance;
        effectiveMaxEditDistance_ = std::min(lengthCap, configCap);
        // The clamp keeps the negation from overflowing at INT64_MIN. Length 7 with budget 2 gives
        // 5.
        minCandidateLength_ = saturatingAdd(n, -std::max(effectiveMaxEditDistance_, -INT64_MAX));
        bitmaskTolerance_ = n > 3 ? effectiveMaxEditDistance_ : 0;
    } else if (const auto* sw = std::get_if<SmithWatermanConfig>(&config_.algorithm)) {
        smithWatermanWeights_.emplace(*sw);
        if (containsSpaces_ && sw->splitSpaces)
            atoms_ = spaceSeparatedAtoms(lowercased_);
        if (n > 0) {
            // With two or more atoms the separating spaces earn nothing: "ab cd" counts two pieces
            // of 2 bytes. Otherwise the whole query, spaces included, is one piece.
            if (atoms_.size() >= 2) {
                for (const QueryAtom& atom : atoms_)
                    maxSmithWatermanScore_ =
                        saturatingAdd(maxSmithWatermanScore_, perfectPieceScore(atom.length, *sw));
            } else {
                maxSmithWatermanScore_ = perfectPieceScore(n, *sw);
            }
        }
    }
    sortedTrigrams_.assign(trigrams_.begin(), trigrams_.end());
    // Sorting makes the order independent of how the set iterates.
    std::sort(sortedTrigrams_.begin(), sortedTrigrams_.end());
    for (const std::uint32_t key : sortedTrigrams_)
        trigramFilter_.insert(key);
    // Each query byte needs its own bit in a 64-bit word, so longer queries get no masks.
    if (lowercased_.size() <= 64) {
        for (std::size_t i = 0; i < lowercased_.size(); ++i) {
            // A repeated byte sets several bits: in "aba", 'a' has bits 0 and 2. In the reversed
            // masks bit 0 is the last byte.
            patternMasks_[lowercased_[i]] |= std::uint64_t{1} << i;
            reversedPatternMasks_[lowercased_[lowercased_.size() - 1 - i]] |= std::uint64_t{1} << i;
        }
        if (atoms_.size() >= 2) {
            for (const QueryAtom& atom : atoms_) {
                // For "ab cd" the starts are bits 0 and 3, the ends bits 1 and 4.
                pieceStarts_ |= std::uint64_t{1} << atom.start;
                pieceEnds_ |= std::uint64_t{1} << (atom.start + atom.length - 1);
            }
        } else if (!lowercased_.empty()) {
            pieceStarts_ = 1;
            pieceEnds_ = std::uint64_t{1} << (lowercased_.size() - 1);
        }
        // These tables take a raw ASCII byte and have the folding built in, so they can be filled
        // only after the masks above are complete.
        for (std::size_t byte = 0; byte < 0x80; ++byte) {
            const auto raw = static_cast<std::uint8_t>(byte);
            const std::uint8_t folded = confusableASCIIToCanonical(lowercaseASCII(raw));
            asciiPatternMasks_[byte] = patternMasks_[folded];
            asciiReversedPatternMasks_[byte] = reversedPatternMasks_[folded];
        }
    }
}

// The weights, sorted trigrams, filter and masks are left out, as they follow from the members
// compared here.
bool operator==(const FuzzyQuery& a, const FuzzyQuery& b) {
    return a.original_ == b.original_ && a.lowercased_ == b.lowercased_ && a.charBitmask_ == b.charBitmask_ &&
           a.trigrams_ == b.trigrams_ && a.containsSpaces_ == b.containsSpaces_ && a.config_ == b.config_ &&
           a.effectiveMaxEditDistance_ == b.effectiveMaxEditDistance_ &&
           a.bitmaskTolerance_ == b.bitmaskTolerance_ && a.minCandidateLength_ == b.minCandidateLength_ &&
           a.maxSmithWatermanScore_ == b.maxSmithWatermanScore_ && a.atoms_ == b.atoms_;
}

} // namespace sievemark
