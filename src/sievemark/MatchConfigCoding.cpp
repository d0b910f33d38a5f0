/*
 * Converts the matching configuration to JSON and back, and renders it as one-line debug text.
 * Encoding and decoding both follow the nesting of the types: a MatchConfig holds an algorithm,
 * which holds a config, which for edit distance holds a gap penalty. Where a value can take
 * several forms, a "type" key selects which other keys are written and read. Decoders hand each
 * child its own coding path, so an error names the full route to the bad key. Keys and tags must
 * match between toJson and the decoders, or written JSON no longer reads back.
 */
#include "sievemark/MatchConfigCoding.h"

#include "sievemark/DoubleText.h"

#include <utility>

namespace sievemark {

namespace {

// A NaN or infinite field has no JSON form; say which field it was.
JsonValue number(double value, const char* key) {
    try {
        return JsonValue::number(value);
    } catch (const EncodingError& error) {
        // Adds only the field's own key, not its path: a NaN gap opening is reported as "open:
        // ..." without "gapPenalty".
        throw EncodingError(std::string(key) + ": " + error.description());
    }
}

// The debug texts call text() on fields of all three types. Arguments need exactly one of these
// types: a plain int converts equally well to each, so the call would be ambiguous.
std::string text(double value) {
    return doubleText(value);
}
std::string text(std::int64_t value) {
    return std::to_string(value);
}
std::string text(bool value) {
    return value ? "true" : "false";
}

// Blames the "type" key rather than the object around it, for example
// "algorithm.config.gapPenalty.type". Being noreturn, it can end a decoder that has no value left
// to return.
[[noreturn]] void throwUnknownType(const JsonObjectReader& object, const char* typeName,
                                   const std::string& type) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, object.pathTo("type"),
                        std::string("Unknown ") + typeName + " type: " + type);
}

} // namespace

// Writes only the fields that the kind uses, so values left in the others are lost. The round trip
// still compares equal, because operator== ignores those fields too.
JsonValue toJson(const GapPenalty& penalty) {
    JsonValue json = JsonValue::object();
    switch (penalty.kind) {
    case GapPenalty::Kind::none:
        json.set("type", JsonValue::string("none"));
        break;
    case GapPenalty::Kind::linear:
        json.set("type", JsonValue::string("linear"));
        json.set("perCharacter", number(penalty.perCharacter, "perCharacter"));
        break;
    case GapPenalty::Kind::affine:
        json.set("type", JsonValue::string("affine"));
        json.set("open", number(penalty.open, "open"));
        json.set("extend", number(penalty.extend, "extend"));
        break;
    }
    return json;
}

// Keys appear in the output in the order they are set here. Fields equal to their defaults are
// written as well, since the decoder requires nearly all of them.
JsonValue toJson(const EditDistanceConfig& config) {
    JsonValue json = JsonValue::object();
    json.set("maxEditDistance", JsonValue::integer(config.maxEditDistance));
    json.set("longQueryMaxEditDistance", JsonValue::integer(config.longQueryMaxEditDistance));
    json.set("longQueryThreshold", JsonValue::integer(config.longQueryThreshold));
    json.set("prefixWeight", number(config.prefixWeight, "prefixWeight"));
    json.set("substringWeight", number(config.substringWeight, "substringWeight"));
    json.set("wordBoundaryBonus", number(config.wordBoundaryBonus, "wordBoundaryBonus"));
    json.set("consecutiveBonus", number(config.consecutiveBonus, "consecutiveBonus"));
    json.set("gapPenalty", toJson(config.gapPenalty));
    json.set("firstMatchBonus", number(config.firstMatchBonus, "firstMatchBonus"));
    json.set("firstMatchBonusRange", JsonValue::integer(config.firstMatchBonusRange));
    json.set("lengthPenalty", number(config.lengthPenalty, "lengthPenalty"));
    json.set("acronymWeight", number(config.acronymWeight, "acronymWeight"));
    json.set("isSubsequenceMatchingEnabled", JsonValue::boolean(config.isSubsequenceMatchingEnabled));
    return json;
}

JsonValue toJson(const SmithWatermanConfig& config) {
    JsonValue json = JsonValue::object();
    // Keys come from the same weight list that decoding walks, so a weight added there is both
    // written and read. splitSpaces is not in that list and is handled separately.
    forEachSmithWatermanWeight([&](const SmithWatermanWeightName& name,
                                   std::int64_t weight) { json.set(name.key, JsonValue::integer(weight)); },
                               config);
    json.set("splitSpaces", JsonValue::boolean(config.splitSpaces));
    return json;
}

JsonValue toJson(const MatchingAlgorithm& algorithm) {
    JsonValue json = JsonValue::object();
    // The tag tells decodeMatchingAlgorithm which shape "config" has. A further variant
    // alternative needs a branch here, in that decoder and in debugDescription.
    if (const auto* editDistance = std::get_if<EditDistanceConfig>(&algorithm)) {
        json.set("type", JsonValue::string("editDistance"));
        json.set("config", toJson(*editDistance));
    } else if (const auto* smithWaterman = std::get_if<SmithWatermanConfig>(&algorithm)) {
        json.set("type", JsonValue::string("smithWaterman"));
        json.set("config", toJson(*smithWaterman));
    }
    return json;
}

JsonValue toJson(const MatchConfig& config) {
    JsonValue json = JsonValue::object();
    json.set("minScore", number(config.minScore, "minScore"));
    json.set("algorithm", toJson(config.algorithm));
    return json;
}

// Reads "type" first and then only the keys of that kind; other keys in the object are ignored,
// and the unused fields stay 0.
GapPenalty decodeGapPenalty(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader object(value, path);
    const std::string type = object.string("type");
    if (type == "none")
        return GapPenalty::none();
    if (type == "linear")
        return GapPenalty::linear(object.number("perCharacter"));
    if (type == "affine") {
        // Read into locals because the evaluation order of function arguments is unspecified; this
        // way, when both keys are missing, "open" is the one reported.
        const double open = object.number("open");
        const double extend = object.number("extend");
        return GapPenalty::affine(open, extend);
    }
    throwUnknownType(object, "GapPenalty", type);
}

// A missing key throws instead of falling back to the default, with isSubsequenceMatchingEnabled
// as the exception.
EditDistanceConfig decodeEditDistanceConfig(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader object(value, path);
    EditDistanceConfig config;
    config.maxEditDistance = object.integer("maxEditDistance");
    config.longQueryMaxEditDistance = object.integer("longQueryMaxEditDistance");
    config.longQueryThreshold = object.integer("longQueryThreshold");
    config.prefixWeight = object.number("prefixWeight");
    config.substringWeight = object.number("substringWeight");
    config.wordBoundaryBonus = object.number("wordBoundaryBonus");
    config.consecutiveBonus = object.number("consecutiveBonus");
    // value() lets a null through, and the JsonObjectReader built for the child then rejects it,
    // as it does anything that is not an object.
    config.gapPenalty = decodeGapPenalty(object.value("gapPenalty"), object.pathTo("gapPenalty"));
    config.firstMatchBonus = object.number("firstMatchBonus");
    config.firstMatchBonusRange = object.integer("firstMatchBonusRange");
    config.lengthPenalty = object.number("lengthPenalty");
    config.acronymWeight = object.number("acronymWeight");
    // Absent and null both become true, the same as the member's default; an explicit false is
    // kept.
    config.isSubsequenceMatchingEnabled =
        object.optionalBoolean("isSubsequenceMatchingEnabled").value_or(true);
    return config;
}

SmithWatermanConfig decodeSmithWatermanConfig(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader object(value, path);
    SmithWatermanConfig config;
    // The visitor takes each weight by reference, so it fills config in place. Weights are read in
    // list order, so the first missing one is the one reported.
    forEachSmithWatermanWeight(
        [&](const SmithWatermanWeightName& name, std::int64_t& weight) { weight = object.integer(name.key); },
        config);
    config.splitSpaces = object.boolean("splitSpaces");
    return config;
}

// The tag is checked before "config" is looked up: an object holding only an unrecognised type
// fails with dataCorrupted at "type", not keyNotFound at "config".
MatchingAlgorithm decodeMatchingAlgorithm(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader object(value, path);
    const std::string type = object.string("type");
    if (type == "editDistance")
        return decodeEditDistanceConfig(object.value("config"), object.pathTo("config"));
    if (type == "smithWaterman")
        return decodeSmithWatermanConfig(object.value("config"), object.pathTo("config"));
    throwUnknownType(object, "MatchingAlgorithm", type);
}

// The path is where value sits, empty for a document root; errors further down then read like
// "algorithm.config.prefixWeight".
MatchConfig decodeMatchConfig(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader object(value, path);
    const double minScore = object.number("minScore");
    MatchingAlgorithm algorithm =
        decodeMatchingAlgorithm(object.value("algorithm"), object.pathTo("algorithm"));
    return MatchConfig{minScore, std::move(algorithm)};
}

std::string debugDescription(const GapPenalty& penalty) {
    switch (penalty.kind) {
    case GapPenalty::Kind::none:
        return "GapPenalty.none";
    case GapPenalty::Kind::linear:
        return "GapPenalty.linear(perCharacter: " + text(penalty.perCharacter) + ")";
    case GapPenalty::Kind::affine:
        return "GapPenalty.affine(open: " + text(penalty.open) + ", extend: " + text(penalty.extend) + ")";
    }
    // Reached only if kind holds a value outside the enumerators.
    return "GapPenalty.none";
}

// The number after "@" is the limit that goes with the value before it: the defaults give "longED:
// 3@13", the allowed distance and then the query length threshold. isSubsequenceMatchingEnabled is
// not printed, so equal texts do not prove equal configs.
std::string debugDescription(const EditDistanceConfig& c) {
    return "EditDistanceConfig(maxED: " + text(c.maxEditDistance) +
           ", longED: " + text(c.longQueryMaxEditDistance) + "@" + text(c.longQueryThreshold) +
           ", prefix: " + text(c.prefixWeight) + ", substring: " + text(c.substringWeight) +
           ", boundary: " + text(c.wordBoundaryBonus) + ", consecutive: " + text(c.consecutiveBonus) +
           ", gap: " + debugDescription(c.gapPenalty) + ", firstMatch: " + text(c.firstMatchBonus) + "@" +
           text(c.firstMatchBonusRange) + ", length: " + text(c.lengthPenalty) +
           ", acronym: " + text(c.acronymWeight) + ")";
}

std::string debugDescription(const SmithWatermanConfig& c) {
    std::string description = "SmithWatermanConfig(";
    forEachSmithWatermanWeight(
        [&](const SmithWatermanWeightName& name, std::int64_t weight) {
            // Each weight ends with a comma and space, which leads into "split" after the loop.
            // The unit follows the number directly, so the default multiplier prints as
            // "firstChar: 2x".
            description += std::string(name.label) + ": " + text(weight) + name.unit + ", ";
        },
        c);
    return description + "split: " + text(c.splitSpaces) + ")";
}

// Gives a short selection of the parameters; the overloads for the config types print more.
std::string debugDescription(const MatchingAlgorithm& algorithm) {
    if (const auto* c = std::get_if<EditDistanceConfig>(&algorithm))
        return "MatchingAlgorithm.editDistance(maxED: " + text(c->maxEditDistance) +
               ", prefix: " + text(c->prefixWeight) + ", gap: " + debugDescription(c->gapPenalty) + ")";
    // With two alternatives, a failed get_if leaves this one; std::get would throw
    // std::bad_variant_access for anything else.
    const auto& c = std::get<SmithWatermanConfig>(algorithm);
    return "MatchingAlgorithm.smithWaterman(match: " + text(c.scoreMatch) +
           ", gapStart: " + text(c.penaltyGapStart) + ", boundary: " + text(c.bonusBoundary) + ")";
}

std::string debugDescription(const MatchConfig& config) {
    return "MatchConfig(minScore: " + text(config.minScore) +
           ", algorithm: " + debugDescription(config.algorithm) + ")";
}

} // namespace sievemark
