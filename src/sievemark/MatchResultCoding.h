#pragma once

#include "sievemark/Json.h"
#include "sievemark/MatchResult.h"

#include <string>

namespace sievemark {

// JSON forms of the match results. A kind is an object whose only key is the case name, holding an empty
// object:
// {"prefix":{}}. Reading finds keys by name, ignores unknown keys and throws DecodingError with the coding
// path of the first fault; path is where the value sits inside the document being read. Writing throws
// EncodingError for a NaN or infinite score, or a candidate that is not valid UTF-8.
JsonValue toJson(MatchKind kind);
JsonValue toJson(const ScoredMatch& match);
JsonValue toJson(const MatchResult& result);

MatchKind decodeMatchKind(const JsonValue& value, const CodingPath& path = {});
ScoredMatch decodeScoredMatch(const JsonValue& value, const CodingPath& path = {});
MatchResult decodeMatchResult(const JsonValue& value, const CodingPath& path = {});

// "ScoredMatch(score: 1.0, kind: exact)".
std::string description(const ScoredMatch& match);
// MatchResult(candidate: "text", match: ScoredMatch(...)); the candidate is quoted as it is, without
// escaping.
std::string description(const MatchResult& result);

} // namespace sievemark
