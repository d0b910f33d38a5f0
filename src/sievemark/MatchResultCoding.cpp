/*
 * Converts match results to and from JSON and to debug text. Writing and reading both nest: a
 * result handles its candidate and hands the rest to the functions for the match, which hand the
 * kind to theirs. On reading, the coding path grows by one key at each level, so a fault deep
 * inside is reported at its full place.
 */
#include "sievemark/MatchResultCoding.h"

#include "sievemark/DoubleText.h"

#include <optional>

namespace sievemark {

JsonValue toJson(MatchKind kind) {
    JsonValue json = JsonValue::object();
    json.set(std::string(description(kind)), JsonValue::object());
    return json;
}

JsonValue toJson(const ScoredMatch& match) {
    JsonValue json = JsonValue::object();
    try {
        json.set("score", JsonValue::number(match.score));
    } catch (const EncodingError& error) {
        // Rethrown with the field name in front, so the text tells which field could not be
        // written.
        throw EncodingError("score: " + error.description());
    }
    json.set("kind", toJson(match.kind));
    return json;
}

JsonValue toJson(const MatchResult& result) {
    JsonValue json = JsonValue::object();
    try {
        json.set("candidate", JsonValue::string(result.candidate));
    } catch (const EncodingError& error) {
        throw EncodingError("candidate: " + error.description());
    }
    json.set("match", toJson(result.match));
    return json;
}

MatchKind decodeMatchKind(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader object(value, path);
    // Keys that are not case names do not count.
    std::optional<MatchKind> found;
    // Counts matching keys so that an ambiguous kind is refused: {"prefix":{},"exact":{}} gives 2
    // and throws, {"prefix":{},"note":1} gives 1 and decodes as prefix, and {} gives 0 and throws.
    std::size_t caseKeys = 0;
    for (const auto& member : object.members())
        for (const MatchKind kind : allMatchKinds)
            if (member.first == description(kind)) {
                found = kind;
                ++caseKeys;
            }
    if (caseKeys != 1 || !found)
        throw DecodingError(DecodingError::Kind::typeMismatch, path,
                            "Invalid number of keys found, expected one.");
    // The payload must be an object; what it holds is ignored.
    (void)object.object(description(*found));
    return *found;
}

ScoredMatch decodeScoredMatch(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader object(value, path);
    // Read before the kind, so when both are faulty the score is the one reported.
    const double score = object.number("score");
    const MatchKind kind = decodeMatchKind(object.value("kind"), object.pathTo("kind"));
    return ScoredMatch{score, kind};
}

MatchResult decodeMatchResult(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader object(value, path);
    std::string candidate = object.string("candidate");
    // The candidate has already been read by now, so its faults take precedence over those of the
    // match.
    const ScoredMatch match = decodeScoredMatch(object.value("match"), object.pathTo("match"));
    return MatchResult{std::move(candidate), match};
}

std::string description(const ScoredMatch& match) {
    return "ScoredMatch(score: " + doubleText(match.score) +
           ", kind: " + std::string(description(match.kind)) + ")";
}

std::string description(const MatchResult& result) {
    return "MatchResult(candidate: \"" + result.candidate + "\", match: " + description(result.match) + ")";
}

} // namespace sievemark
