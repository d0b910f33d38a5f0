#pragma once

#include <cstdint>
#include <optional>
#include <variant>

namespace sievemark {

// Penalty for the candidate bytes skipped between two consecutive matched positions.
struct GapPenalty {
    enum class Kind { none, linear, affine };

    Kind kind = Kind::none;
    double perCharacter = 0; // linear only
    double open = 0;         // affine only: the first skipped byte
    double extend = 0;       // affine only: each further skipped byte

    static GapPenalty none() { return {}; }
    static GapPenalty linear(double perCharacter) { return {Kind::linear, perCharacter, 0, 0}; }
    static GapPenalty affine(double open, double extend) { return {Kind::affine, 0, open, extend}; }
    static GapPenalty defaults() { return affine(0.03, 0.005); }

    // Same case and equal payload; the fields of other cases take no part.
    friend bool operator==(const GapPenalty& a, const GapPenalty& b) {
        if (a.kind != b.kind)
            return false;
        switch (a.kind) {
        case Kind::none:
            return true;
        case Kind::linear:
            return a.perCharacter == b.perCharacter;
        case Kind::affine:
            return a.open == b.open && a.extend == b.extend;
        }
        return false;
    }
};

struct EditDistanceConfig {
    std::int64_t maxEditDistance = 2;
    std::int64_t longQueryMaxEditDistance = 3;
    std::int64_t longQueryThreshold = 13;
    double prefixWeight = 1.5;
    double substringWeight = 1.0;
    double wordBoundaryBonus = 0.1;
    double consecutiveBonus = 0.05;
    GapPenalty gapPenalty = GapPenalty::defaults();
    double firstMatchBonus = 0.15;
    std::int64_t firstMatchBonusRange = 10;
    double lengthPenalty = 0.003;
    double acronymWeight = 1.0;
    bool isSubsequenceMatchingEnabled = true;

    static const EditDistanceConfig& defaults();
    static const EditDistanceConfig& boundaryTuned();

    friend bool operator==(const EditDistanceConfig&, const EditDistanceConfig&) = default;
};

// The Smith-Waterman weights, declared once: the configuration holds them as 64-bit values with their
// defaults, the scorer as clamped 32-bit ones (SmithWatermanWeights).
template <typename Int> struct SmithWatermanWeightFields {
    Int scoreMatch = 16;
    Int penaltyGapStart = 3;
    Int penaltyGapExtend = 1;
    Int bonusConsecutive = 4;
    Int bonusBoundary = 8;
    Int bonusBoundaryWhitespace = 10;
    Int bonusBoundaryDelimiter = 9;
    Int bonusCamelCase = 5;
    Int bonusFirstCharMultiplier = 2;

    friend bool operator==(const SmithWatermanWeightFields&, const SmithWatermanWeightFields&) = default;
};

// A weight's key in JSON and its label (with a unit, if any) in debug texts.
struct SmithWatermanWeightName {
    const char* key;
    const char* label;
    const char* unit = "";
};

// The one list of the weights, in declaration order: calls visit(name, fields.weight...) for each weight of
// every set of fields given, so that coding, clamping and checks walk them side by side.
template <typename Visit, typename... Fields>
constexpr void forEachSmithWatermanWeight(Visit&& visit, Fields&... fields) {
    visit(SmithWatermanWeightName{"scoreMatch", "match"}, fields.scoreMatch...);
    visit(SmithWatermanWeightName{"penaltyGapStart", "gapStart"}, fields.penaltyGapStart...);
    visit(SmithWatermanWeightName{"penaltyGapExtend", "gapExtend"}, fields.penaltyGapExtend...);
    visit(SmithWatermanWeightName{"bonusConsecutive", "consecutive"}, fields.bonusConsecutive...);
    visit(SmithWatermanWeightName{"bonusBoundary", "boundary"}, fields.bonusBoundary...);
    visit(SmithWatermanWeightName{"bonusBoundaryWhitespace", "whitespace"},
          fields.bonusBoundaryWhitespace...);
    visit(SmithWatermanWeightName{"bonusBoundaryDelimiter", "delimiter"}, fields.bonusBoundaryDelimiter...);
    visit(SmithWatermanWeightName{"bonusCamelCase", "camelCase"}, fields.bonusCamelCase...);
    visit(SmithWatermanWeightName{"bonusFirstCharMultiplier", "firstChar", "x"},
          fields.bonusFirstCharMultiplier...);
}

struct SmithWatermanConfig : SmithWatermanWeightFields<std::int64_t> {
    bool splitSpaces = true;

    static const SmithWatermanConfig& defaults();

    friend bool operator==(const SmithWatermanConfig&, const SmithWatermanConfig&) = default;
};

// Which scorer runs, with its parameters.
using MatchingAlgorithm = std::variant<EditDistanceConfig, SmithWatermanConfig>;

struct MatchConfig {
    double minScore = 0.3; // a score below it is no match
    MatchingAlgorithm algorithm = EditDistanceConfig{};

    static const MatchConfig& editDistance();
    static const MatchConfig& smithWaterman();
    static const MatchConfig& boundaryTuned();

    std::optional<EditDistanceConfig> editDistanceConfig() const;
    std::optional<SmithWatermanConfig> smithWatermanConfig() const;

    friend bool operator==(const MatchConfig&, const MatchConfig&) = default;
};

} // namespace sievemark
