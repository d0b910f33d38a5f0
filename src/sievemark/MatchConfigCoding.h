#pragma once

#include "sievemark/Json.h"
#include "sievemark/MatchConfig.h"

#include <string>

namespace sievemark {

// JSON forms of the matcher configuration. Writing puts the fields in declaration order under their names;
// tagged values ("type") come first. Reading finds keys by name, ignores unknown keys, and throws
// DecodingError with the coding path of the first fault; path is where the value sits inside the document
// being read. Writing throws EncodingError for a NaN or infinite field.
JsonValue toJson(const GapPenalty& penalty);
JsonValue toJson(const EditDistanceConfig& config);
JsonValue toJson(const SmithWatermanConfig& config);
JsonValue toJson(const MatchingAlgorithm& algorithm);
JsonValue toJson(const MatchConfig& config);

GapPenalty decodeGapPenalty(const JsonValue& value, const CodingPath& path = {});
EditDistanceConfig decodeEditDistanceConfig(const JsonValue& value, const CodingPath& path = {});
SmithWatermanConfig decodeSmithWatermanConfig(const JsonValue& value, const CodingPath& path = {});
MatchingAlgorithm decodeMatchingAlgorithm(const JsonValue& value, const CodingPath& path = {});
MatchConfig decodeMatchConfig(const JsonValue& value, const CodingPath& path = {});

// One-line texts for debugging, e.g. "GapPenalty.affine(open: 0.03, extend: 0.005)". They leave out
// isSubsequenceMatchingEnabled, and an algorithm shows three fields of its configuration.
std::string debugDescription(const GapPenalty& penalty);
std::string debugDescription(const EditDistanceConfig& config);
std::string debugDescription(const SmithWatermanConfig& config);
std::string debugDescription(const MatchingAlgorithm& algorithm);
std::string debugDescription(const MatchConfig& config);

} // namespace sievemark
