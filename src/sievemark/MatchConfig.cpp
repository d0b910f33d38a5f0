/*
 * Builds the shared presets for the two scorers and reads a scorer's parameters back out of a
 * MatchConfig. Each preset is a function-local static, created on first use, so one preset can
 * build on another whatever the initialization order.
 */
#include "sievemark/MatchConfig.h"

namespace sievemark {

const EditDistanceConfig& EditDistanceConfig::defaults() {
    static const EditDistanceConfig config{};
    return config;
}

const EditDistanceConfig& EditDistanceConfig::boundaryTuned() {
    // The lambda starts from the default member values and changes three settings: boundary bonus
    // 0.1 to 0.12, consecutive bonus 0.05 to 0.06, and gap penalty affine(0.03, 0.005) to
    // affine(0.04, 0.012).
    static const EditDistanceConfig config = [] {
        EditDistanceConfig tuned;
        tuned.wordBoundaryBonus = 0.12;
        tuned.consecutiveBonus = 0.06;
        tuned.gapPenalty = GapPenalty::affine(0.04, 0.012);
        return tuned;
    }();
    return config;
}

const SmithWatermanConfig& SmithWatermanConfig::defaults() {
    static const SmithWatermanConfig config{};
    return config;
}

const MatchConfig& MatchConfig::editDistance() {
    static const MatchConfig config{0.3, EditDistanceConfig::defaults()};
    return config;
}

const MatchConfig& MatchConfig::smithWaterman() {
    static const MatchConfig config{0.3, SmithWatermanConfig::defaults()};
    return config;
}

const MatchConfig& MatchConfig::boundaryTuned() {
    static const MatchConfig config{0.3, EditDistanceConfig::boundaryTuned()};
    return config;
}

std::optional<EditDistanceConfig> MatchConfig::editDistanceConfig() const {
    if (const auto* config = std::get_if<EditDistanceConfig>(&algorithm))
        return *config;
    return std::nullopt;
}

std::optional<SmithWatermanConfig> MatchConfig::smithWatermanConfig() const {
    if (const auto* config = std::get_if<SmithWatermanConfig>(&algorithm))
        return *config;
    return std::nullopt;
}

} // namespace sievemark
