/*
 * Checks the JSON form of the matching configuration from both ends: what toJson writes and what
 * the decode functions accept or refuse. Valid configurations make a full trip through text and
 * must compare equal afterwards, while the exact JSON and debug texts are pinned separately. Bad
 * documents come from a table, whose entries name a decoder and the expected kind, path and
 * message, and from random damage to a good document. The decoders nest, from config to algorithm
 * to edit-distance settings to gap penalty, and the error path grows along the way.
 */
#include "sievemark/MatchConfigCoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>

namespace sievemark {
namespace {

using Kind = DecodingError::Kind;

// Goes through text, so number formatting and parsing are covered as well as the mapping of
// fields. The path is passed explicitly because default arguments are lost when a function is
// called through a parameter such as decode.
template <class T, class Decode> T roundTrip(const T& value, Decode decode) {
    return decode(parseJson(writeJson(toJson(value))), CodingPath{});
}

TEST(MatchConfigCoding, EveryPresetRoundTrips) {
    for (const MatchConfig& preset :
         {MatchConfig::editDistance(), MatchConfig::smithWaterman(), MatchConfig::boundaryTuned()}) {
        SCOPED_TRACE(debugDescription(preset));
        EXPECT_TRUE(roundTrip(preset, decodeMatchConfig) == preset);
        EXPECT_TRUE(roundTrip(preset.algorithm, decodeMatchingAlgorithm) == preset.algorithm);
    }
    for (const EditDistanceConfig& preset :
         {EditDistanceConfig::defaults(), EditDistanceConfig::boundaryTuned()})
        EXPECT_TRUE(roundTrip(preset, decodeEditDistanceConfig) == preset) << debugDescription(preset);
    EXPECT_TRUE(roundTrip(SmithWatermanConfig::defaults(), decodeSmithWatermanConfig) ==
                SmithWatermanConfig::defaults());
    for (const GapPenalty& penalty : {GapPenalty::defaults(), GapPenalty::none(), GapPenalty::linear(0.25),
                                      GapPenalty::affine(-1e-300, 1e300)})
        EXPECT_TRUE(roundTrip(penalty, decodeGapPenalty) == penalty) << debugDescription(penalty);

    // Values the presets do not use survive too: unchecked, extreme and off-preset fields.
    EditDistanceConfig odd = EditDistanceConfig::defaults();
    // The integer limits must not pass through a double on the way: 9223372036854775807 would
    // round up to 2^63, which no longer fits.
    odd.maxEditDistance = std::numeric_limits<std::int64_t>::min();
    odd.longQueryThreshold = std::numeric_limits<std::int64_t>::max();
    odd.prefixWeight = -0.0;
    // The sum is 0.30000000000000004, not 0.3; it survives only if the writer gives enough digits,
    // up to 17, to identify the exact double.
    odd.lengthPenalty = 0.1 + 0.2;
    odd.acronymWeight = std::numeric_limits<double>::denorm_min();
    odd.isSubsequenceMatchingEnabled = false;
    const EditDistanceConfig back = roundTrip(odd, decodeEditDistanceConfig);
    EXPECT_TRUE(back == odd);
    EXPECT_FALSE(back.isSubsequenceMatchingEnabled);
    // -0.0 equals 0.0, so the comparison above would not notice a lost sign.
    EXPECT_TRUE(std::signbit(back.prefixWeight));
}

TEST(MatchConfigCoding, WritesFieldsInDeclarationOrder) {
    // The text is compared as a whole, so key order, key names and number format all count.
    // Reordering the fields breaks this test even though the decoders find them by key. Whole
    // doubles come out without a fraction, such as substringWeight 1.
    EXPECT_EQ(
        writeJson(toJson(MatchConfig::editDistance())),
        R"({"minScore":0.3,"algorithm":{"type":"editDistance","config":{"maxEditDistance":2,)"
        R"("longQueryMaxEditDistance":3,"longQueryThreshold":13,"prefixWeight":1.5,"substringWeight":1,)"
        R"("wordBoundaryBonus":0.1,"consecutiveBonus":0.05,"gapPenalty":{"type":"affine","open":0.03,)"
        R"("extend":0.005},"firstMatchBonus":0.15,"firstMatchBonusRange":10,"lengthPenalty":0.003,)"
        R"("acronymWeight":1,"isSubsequenceMatchingEnabled":true}}})");
    EXPECT_EQ(
        writeJson(toJson(SmithWatermanConfig::defaults())),
        R"({"scoreMatch":16,"penaltyGapStart":3,"penaltyGapExtend":1,"bonusConsecutive":4,"bonusBoundary":8,)"
        R"("bonusBoundaryWhitespace":10,"bonusBoundaryDelimiter":9,"bonusCamelCase":5,)"
        R"("bonusFirstCharMultiplier":2,"splitSpaces":true})");
    EXPECT_EQ(writeJson(toJson(GapPenalty::none())), R"({"type":"none"})");
    EXPECT_EQ(writeJson(toJson(GapPenalty::linear(0.5))), R"({"type":"linear","perCharacter":0.5})");
}

TEST(MatchConfigCoding, NonFiniteFieldCannotBeWritten) {
    MatchConfig config = MatchConfig::editDistance();
    config.minScore = std::numeric_limits<double>::quiet_NaN();
    // toJson itself throws, before any text is made, and the message begins with the name of the
    // field that holds the bad value.
    try {
        (void)toJson(config);
        FAIL();
    } catch (const EncodingError& error) {
        EXPECT_EQ(error.description().rfind("minScore: ", 0), 0u) << error.description();
    }
    EXPECT_THROW((void)toJson(GapPenalty::affine(0.1, std::numeric_limits<double>::infinity())),
                 EncodingError);
}

TEST(MatchConfigCoding, DebugTexts) {
    // The @ joins two fields: 3@13 is longQueryMaxEditDistance with longQueryThreshold, and
    // 0.15@10 is firstMatchBonus with firstMatchBonusRange. Unlike in the JSON form, whole doubles
    // keep a fraction here, 1.0 instead of 1.
    EXPECT_EQ(
        debugDescription(EditDistanceConfig::defaults()),
        "EditDistanceConfig(maxED: 2, longED: 3@13, prefix: 1.5, substring: 1.0, boundary: 0.1, consecutive: "
        "0.05, gap: GapPenalty.affine(open: 0.03, extend: 0.005), firstMatch: 0.15@10, length: 0.003, "
        "acronym: 1.0)");
    EXPECT_EQ(
        debugDescription(SmithWatermanConfig::defaults()),
        "SmithWatermanConfig(match: 16, gapStart: 3, gapExtend: 1, consecutive: 4, boundary: 8, whitespace: "
        "10, delimiter: 9, camelCase: 5, firstChar: 2x, split: true)");
    EXPECT_EQ(debugDescription(MatchConfig::smithWaterman()),
              "MatchConfig(minScore: 0.3, algorithm: MatchingAlgorithm.smithWaterman(match: 16, gapStart: 3, "
              "boundary: 8))");
    EXPECT_EQ(
        debugDescription(MatchConfig::boundaryTuned()),
        "MatchConfig(minScore: 0.3, algorithm: MatchingAlgorithm.editDistance(maxED: 2, prefix: 1.5, gap: "
        "GapPenalty.affine(open: 0.04, extend: 0.012)))");
    EXPECT_EQ(debugDescription(GapPenalty::none()), "GapPenalty.none");
    EXPECT_EQ(debugDescription(GapPenalty::linear(2)), "GapPenalty.linear(perCharacter: 2.0)");

    // The debug text leaves the subsequence flag out, so two configurations can print alike and
    // still be unequal. It cannot stand in for a comparison with ==.
    EditDistanceConfig withoutSubsequences = EditDistanceConfig::defaults();
    withoutSubsequences.isSubsequenceMatchingEnabled = false;
    EXPECT_EQ(debugDescription(withoutSubsequences), debugDescription(EditDistanceConfig::defaults()));
    EXPECT_FALSE(withoutSubsequences == EditDistanceConfig::defaults());
}

// The edit-distance preset's JSON with one key replaced ("key": value) or removed (value empty).
std::string editDistanceJson(const std::string& key, const std::string& value) {
    // The value is JSON text, so a string brings its own quotes. A replacement keeps its key's
    // position, and a key that matches no member leaves the document as it was.
    JsonValue json = toJson(EditDistanceConfig::defaults());
    JsonValue edited = JsonValue::object();
    for (const auto& [name, member] : json.members()) {
        if (name != key)
            edited.set(name, member);
        else if (!value.empty())
            edited.set(name, parseJson(value));
    }
    return writeJson(edited);
}

TEST(MatchConfigCoding, ReadsLeniencesTheFormAllows) {
    // A stray key beside "none" is never looked at.
    EXPECT_TRUE(decodeGapPenalty(parseJson(R"({"type":"none","open":"x"})")) == GapPenalty::none());
    // The empty string removes the key and "null" sets it to null; the flag falls back to true in
    // both cases. A missing lengthPenalty, by contrast, is an error in the table below.
    for (const std::string& value : {std::string(), std::string("null")}) {
        const EditDistanceConfig config =
            decodeEditDistanceConfig(parseJson(editDistanceJson("isSubsequenceMatchingEnabled", value)));
        EXPECT_TRUE(config.isSubsequenceMatchingEnabled);
        EXPECT_TRUE(config == EditDistanceConfig::defaults());
    }
    EXPECT_FALSE(
        decodeEditDistanceConfig(parseJson(editDistanceJson("isSubsequenceMatchingEnabled", "false")))
            .isSubsequenceMatchingEnabled);
    EXPECT_EQ(decodeEditDistanceConfig(parseJson(editDistanceJson("maxEditDistance", "4.0"))).maxEditDistance,
              4);

    // One document takes several freedoms: the unknown key extra is ignored, config comes before
    // its type, and a minScore of 1.7 is kept as given, not clamped.
    const MatchConfig high = decodeMatchConfig(
        parseJson(R"({"extra":[1],"minScore":1.7,"algorithm":{"config":)" +
                  writeJson(toJson(SmithWatermanConfig::defaults())) + R"(,"type":"smithWaterman"}})"));
    EXPECT_EQ(high.minScore, 1.7);
    EXPECT_TRUE(high.smithWatermanConfig() == SmithWatermanConfig::defaults());
}

TEST(MatchConfigCoding, AccessorsFollowTheAlgorithm) {
    EXPECT_FALSE(MatchConfig::smithWaterman().editDistanceConfig().has_value());
    EXPECT_TRUE(MatchConfig::boundaryTuned().editDistanceConfig() == EditDistanceConfig::boundaryTuned());
}

// One document that a decoder must refuse. The json has to be well-formed, since only decoding is
// under test. The target picks the decoder that reads it as its root, so path is relative to that
// decoder and empty when the root itself is wrong. The name becomes part of the test's name, so it
// must be unique in the table and use only letters, digits and underscores.
struct DecodeFailure {
    const char* name;
    std::string json;
    enum class Target { gap, editDistance, algorithm, config } target;
    Kind kind;
    const char* path;
    std::string description;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// DecodeFailure. Without it a failing case would be shown as raw bytes.
void PrintTo(const DecodeFailure& c, std::ostream* out) {
    *out << c.name;
}

class MatchConfigDecodeFailure : public testing::TestWithParam<DecodeFailure> {};

TEST_P(MatchConfigDecodeFailure, FailsWithThePathAndText) {
    const DecodeFailure& c = GetParam();
    // Parsed outside the try block, so a syntax slip in a table entry surfaces as an unexpected
    // exception and cannot pass for the failure under test.
    const JsonValue json = parseJson(c.json);
    try {
        // Each break is reached only if decoding succeeds, and leads to the FAIL below; the
        // expected way out is the exception. A new Target needs its own case here, or it would
        // reach FAIL without decoding anything.
        switch (c.target) {
        case DecodeFailure::Target::gap:
            (void)decodeGapPenalty(json);
            break;
        case DecodeFailure::Target::editDistance:
            (void)decodeEditDistanceConfig(json);
            break;
        case DecodeFailure::Target::algorithm:
            (void)decodeMatchingAlgorithm(json);
            break;
        case DecodeFailure::Target::config:
            (void)decodeMatchConfig(json);
            break;
        }
        FAIL() << "decoded";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.codingPathText(), c.path);
        EXPECT_EQ(error.description(), c.description);
    }
}

// Built before main runs, so an encoding error here would end the program before any test starts.
const std::string kSmithWatermanConfig = writeJson(toJson(SmithWatermanConfig::defaults()));

// Some entries hold two mistakes and so fix the order of the checks: emptyTag has 7 as its config
// but fails on type, and nullMinScore has an empty algorithm but fails on minScore.
// fractionalBudget and hugeThreshold separate a number that is not whole, a typeMismatch, from one
// that is too large, which is dataCorrupted. deepPath shows the path put together across all the
// nested decoders.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchConfigDecodeFailure,
    testing::Values(
        DecodeFailure{"capitalTag", R"({"type":"EditDistance","config":{}})",
                      DecodeFailure::Target::algorithm, Kind::dataCorrupted, "type",
                      "Unknown MatchingAlgorithm type: EditDistance"},
        DecodeFailure{"emptyTag", R"({"type":"","config":7})", DecodeFailure::Target::algorithm,
                      Kind::dataCorrupted, "type", "Unknown MatchingAlgorithm type: "},
        DecodeFailure{"missingTag", R"({"config":{}})", DecodeFailure::Target::algorithm, Kind::keyNotFound,
                      "type", "No value associated with key \"type\"."},
        DecodeFailure{"numericTag", R"({"type":1})", DecodeFailure::Target::algorithm, Kind::typeMismatch,
                      "type", "Expected a string for key \"type\" but found a number."},
        DecodeFailure{"quadratic", R"({"type":"quadratic","open":1})", DecodeFailure::Target::gap,
                      Kind::dataCorrupted, "type", "Unknown GapPenalty type: quadratic"},
        DecodeFailure{"affineWithoutExtend", R"({"type":"affine","open":0.1})", DecodeFailure::Target::gap,
                      Kind::keyNotFound, "extend", "No value associated with key \"extend\"."},
        DecodeFailure{"linearAsString", R"({"type":"linear","perCharacter":"0.1"})",
                      DecodeFailure::Target::gap, Kind::typeMismatch, "perCharacter",
                      "Expected a number for key \"perCharacter\" but found a string."},
        DecodeFailure{"withoutLengthPenalty", editDistanceJson("lengthPenalty", ""),
                      DecodeFailure::Target::editDistance, Kind::keyNotFound, "lengthPenalty",
                      "No value associated with key \"lengthPenalty\"."},
        DecodeFailure{"fractionalBudget", editDistanceJson("maxEditDistance", "2.5"),
                      DecodeFailure::Target::editDistance, Kind::typeMismatch, "maxEditDistance",
                      "Expected an integer for key \"maxEditDistance\" but found 2.5."},
        DecodeFailure{"hugeThreshold", editDistanceJson("longQueryThreshold", "1e30"),
                      DecodeFailure::Target::editDistance, Kind::dataCorrupted, "longQueryThreshold",
                      "The number 1e30 for key \"longQueryThreshold\" does not fit in a 64-bit integer."},
        DecodeFailure{"subsequenceAsString", editDistanceJson("isSubsequenceMatchingEnabled", "\"yes\""),
                      DecodeFailure::Target::editDistance, Kind::typeMismatch, "isSubsequenceMatchingEnabled",
                      "Expected a boolean for key \"isSubsequenceMatchingEnabled\" but found a string."},
        DecodeFailure{"nestedGapTag", editDistanceJson("gapPenalty", R"({"type":"cubic"})"),
                      DecodeFailure::Target::editDistance, Kind::dataCorrupted, "gapPenalty.type",
                      "Unknown GapPenalty type: cubic"},
        DecodeFailure{"smithWatermanKeysForEditDistance",
                      R"({"type":"editDistance","config":)" + kSmithWatermanConfig + "}",
                      DecodeFailure::Target::algorithm, Kind::keyNotFound, "config.maxEditDistance",
                      "No value associated with key \"maxEditDistance\"."},
        DecodeFailure{"nullMinScore", R"({"minScore":null,"algorithm":{}})", DecodeFailure::Target::config,
                      Kind::valueNotFound, "minScore",
                      "Expected a number for key \"minScore\" but found null."},
        DecodeFailure{"deepPath",
                      R"({"minScore":0.5,"algorithm":{"type":"editDistance","config":)" +
                          editDistanceJson("gapPenalty", R"({"type":"affine","open":0.1,"extend":[]})") +
                          "}}",
                      DecodeFailure::Target::config, Kind::typeMismatch, "algorithm.config.gapPenalty.extend",
                      "Expected a number for key \"extend\" but found an array."},
        DecodeFailure{"configNotObject",
                      R"({"minScore":0.5,"algorithm":{"type":"smithWaterman","config":true}})",
                      DecodeFailure::Target::config, Kind::typeMismatch, "algorithm.config",
                      "Expected an object for key \"config\" but found a boolean."},
        DecodeFailure{"rootArray", "[]", DecodeFailure::Target::config, Kind::typeMismatch, "",
                      "Expected an object but found an array."}),
    [](const testing::TestParamInfo<DecodeFailure>& param) { return std::string(param.param.name); });

} // namespace
} // namespace sievemark

namespace sievemark {
namespace {

// Damaged documents either read or fail with DecodingError; nothing else escapes.
TEST(MatchConfigCoding, DamagedDocumentsFailCleanly) {
    const std::string original = writeJson(toJson(MatchConfig::boundaryTuned()));
    // The fixed seed repeats the same damage on each run with a given standard library. The
    // distribution's mapping is left to the implementation, so another library may produce other
    // edits.
    std::mt19937 random(3);
    // Gives an index from 0 to count - 1. The count must not be zero, as the unsigned subtraction
    // would wrap round to the largest value.
    const auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    const std::string alphabet = "{}[]\",:0123456789.eE-+ tfnul\\\x80\xC3\xA9\xFF";
    std::size_t read = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string text = original;
        for (std::size_t edits = 1 + pick(3); edits > 0; --edits) {
            // The text cannot run empty here: at most three edits remove at most eight bytes each,
            // 24 in all, from a document of several hundred.
            const std::size_t at = pick(text.size());
            switch (pick(3)) {
            case 0:
                text[at] = alphabet[pick(alphabet.size())];
                break;
            case 1:
                text.erase(at, 1 + pick(8));
                break;
            default:
                text.insert(at, 1, alphabet[pick(alphabet.size())]);
                break;
            }
        }
        // Any other exception type leaves the loop and fails the test. Success is legitimate too,
        // for example when one digit of a score is merely replaced by another.
        try {
            (void)decodeMatchConfig(parseJson(text));
            ++read;
        } catch (const DecodingError&) {
        }
    }
    // Without this the test would also pass for a decoder that accepts everything; at least one
    // damaged document must be refused.
    EXPECT_LT(read, 3000u);
}

} // namespace
} // namespace sievemark
