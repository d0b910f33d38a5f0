/*
 * Checks how match results compare, hash, print and pass through JSON. The comparison tests build
 * values by hand and separate two notions: ordering looks at the score alone, while equality also
 * takes in the kind and the candidate text. The coding tests chain toJson, writeJson, parseJson
 * and a decode function, then look at the written text, the value that comes back, or the details
 * carried by the thrown error. The tests share no state and can run in any order.
 */
#include "sievemark/MatchResult.h"
#include "sievemark/MatchResultCoding.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <unordered_set>

namespace sievemark {
namespace {

using Kind = DecodingError::Kind;

// The index does triple duty as expected numeric value, position in the name table and expected
// hash, so reordering the kinds breaks all three checks. The loop runs to the size of
// allMatchKinds, so names must have an entry for each kind.
TEST(MatchKind, CasesInDeclarationOrderWithTheirNames) {
    const char* names[] = {"exact", "prefix", "substring", "acronym", "alignment"};
    for (std::size_t i = 0; i < allMatchKinds.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(allMatchKinds[i]), i);
        EXPECT_EQ(description(allMatchKinds[i]), names[i]);
        EXPECT_EQ(hashValue(allMatchKinds[i]), i);
    }
}

// With equal scores, `<=` and `>=` hold both ways while `==` is false, because the kinds differ.
// Code that uses these operators must not take "neither is less" to mean "equal".
TEST(ScoredMatch, OrderedByScoreAlone) {
    const ScoredMatch exact{0.8, MatchKind::exact};
    const ScoredMatch prefix{0.8, MatchKind::prefix};
    EXPECT_FALSE(exact < prefix);
    EXPECT_FALSE(prefix < exact);
    EXPECT_FALSE(exact > prefix);
    EXPECT_TRUE(exact <= prefix);
    EXPECT_TRUE(prefix <= exact);
    EXPECT_TRUE(exact >= prefix);
    EXPECT_FALSE(exact == prefix);
    EXPECT_TRUE(exact != prefix);

    // The kind here is the last in declaration order and exact is the first, so an ordering that
    // let the kind take part could put this value on top. Only 0.5 against 0.8 decides.
    const ScoredMatch low{0.5, MatchKind::alignment};
    EXPECT_TRUE(low < exact);
    EXPECT_TRUE(exact > low);
    EXPECT_FALSE(low >= exact);
}

TEST(ScoredMatch, ScoresCompareNumerically) {
    EXPECT_TRUE((ScoredMatch{0.0, MatchKind::exact} == ScoredMatch{-0.0, MatchKind::exact}));
    // Positive and negative zero differ in their sign bit but compare equal, so the hash must give
    // one value for both. Hashing the raw bits of the score would break that.
    EXPECT_EQ(hashValue(ScoredMatch{0.0, MatchKind::exact}), hashValue(ScoredMatch{-0.0, MatchKind::exact}));
    // NaN follows the floating-point rule and is unequal even to itself, so a result with such a
    // score cannot be found again by equality.
    const ScoredMatch nan{std::numeric_limits<double>::quiet_NaN(), MatchKind::exact};
    EXPECT_FALSE(nan == nan);
    // Equal hashes for unequal values would be legal; this check makes sure that the kind takes
    // part in the hash at all.
    EXPECT_NE(hashValue(ScoredMatch{0.5, MatchKind::exact}), hashValue(ScoredMatch{0.5, MatchKind::prefix}));
}

// The same two scores are tried with the candidate names both ways round. An ordering that looked
// at the text first would put "a" before "b" and fail in the first half, where "b" has the lower
// score.
TEST(MatchResult, OrderedByScoreWhateverTheCandidate) {
    const MatchResult first{"b", {0.5, MatchKind::exact}};
    const MatchResult second{"a", {0.9, MatchKind::exact}};
    EXPECT_TRUE(first < second);
    EXPECT_FALSE(second < first);
    const MatchResult swappedFirst{"a", {0.5, MatchKind::exact}};
    const MatchResult swappedSecond{"b", {0.9, MatchKind::exact}};
    EXPECT_TRUE(swappedFirst < swappedSecond);
    EXPECT_FALSE(swappedSecond < swappedFirst);

    const MatchResult tie{"z", {0.5, MatchKind::prefix}};
    EXPECT_TRUE(first <= tie && tie <= first && first >= tie);
    EXPECT_FALSE(first == tie);
}

// The two spellings of the same word differ in bytes: five with the single accented letter, six
// with a plain e followed by a combining accent. Both equality and hash must therefore work on
// something other than the raw bytes.
TEST(MatchResult, CanonicallyEquivalentCandidatesAreEqualAndHashAlike) {
    const MatchResult precomposed{"caf\u00E9", {0.5, MatchKind::exact}};
    const MatchResult decomposed{"cafe\u0301", {0.5, MatchKind::exact}};
    EXPECT_TRUE(precomposed == decomposed);
    EXPECT_EQ(hashValue(precomposed), hashValue(decomposed));
    EXPECT_EQ(std::hash<MatchResult>{}(precomposed), std::hash<MatchResult>{}(decomposed));

    // Each of these changes one thing against the first value: the kind, the score, then the
    // accent.
    EXPECT_FALSE(precomposed == (MatchResult{"cafe\u0301", {0.5, MatchKind::prefix}}));
    EXPECT_FALSE(precomposed == (MatchResult{"cafe\u0301", {0.6, MatchKind::exact}}));
    EXPECT_FALSE(precomposed == (MatchResult{"cafe", {0.5, MatchKind::exact}}));

    // Three values go in and two stay, since the first two count as duplicates. This needs the
    // hash and the equality to agree; if only one of them treated the spellings alike, the set
    // could keep all three.
    std::unordered_set<MatchResult> set{precomposed, decomposed,
                                        MatchResult{"cafe", {0.5, MatchKind::exact}}};
    EXPECT_EQ(set.size(), 2u);
}

// The description is meant for reading and not for parsing back: quotes inside the candidate are
// not escaped, and a whole score still shows its decimal, as in 1.0.
TEST(MatchResultCoding, Descriptions) {
    EXPECT_EQ(description(ScoredMatch{1.0, MatchKind::exact}), "ScoredMatch(score: 1.0, kind: exact)");
    EXPECT_EQ(description(ScoredMatch{0.85, MatchKind::acronym}), "ScoredMatch(score: 0.85, kind: acronym)");
    EXPECT_EQ(description(MatchResult{"say \"hi\"", {0.5, MatchKind::prefix}}),
              "MatchResult(candidate: \"say \"hi\"\", match: ScoredMatch(score: 0.5, kind: prefix))");
}

// A kind is written as an object with one key that holds an empty object. The comparison is on the
// exact text, so it also fixes the member order and that the slash stays unescaped.
TEST(MatchResultCoding, WritesTheKeyedForm) {
    EXPECT_EQ(writeJson(toJson(MatchKind::substring)), R"({"substring":{}})");
    EXPECT_EQ(writeJson(toJson(MatchResult{"a/b", {0.85, MatchKind::prefix}})),
              R"({"candidate":"a/b","match":{"score":0.85,"kind":{"prefix":{}}}})");
}

TEST(MatchResultCoding, EveryResultRoundTrips) {
    // The explicit length of 8 keeps the zero byte and what follows it; built from the bare
    // literal, the string would end after "nul".
    const std::string candidates[] = {
        "",          "plain", "quote \" and \\ and \n", std::string("nul\0byte", 8), "caf\u00E9 \U0001F600",
        "cafe\u0301"};
    for (const std::string& candidate : candidates)
        for (const MatchKind kind : allMatchKinds)
            for (const double score : {0.0, -0.0, 0.3, 1.0, 1.5, 5e-324}) {
                // The scores include one above 1 and the smallest positive double, 5e-324, which
                // comes back as zero if the number is written or read with too little care.
                const MatchResult result{candidate, {score, kind}};
                const MatchResult back = decodeMatchResult(parseJson(writeJson(toJson(result))));
                EXPECT_TRUE(back == result) << description(result);
                EXPECT_EQ(back.candidate, candidate); // byte for byte, not just equivalent
            }
}

// The byte 0xFF never occurs in valid UTF-8, and JSON has no number for infinity. The refusal
// comes from toJson itself, before any text is written.
TEST(MatchResultCoding, RefusesResultsWithoutJsonForm) {
    EXPECT_THROW((void)toJson(MatchResult{"bad \xFF", {0.5, MatchKind::exact}}), EncodingError);
    EXPECT_THROW((void)toJson(ScoredMatch{std::numeric_limits<double>::infinity(), MatchKind::exact}),
                 EncodingError);
}

// Reading is lenient about what surrounds the case: an unknown key beside it is skipped, the
// contents of its object are ignored, members may come in any order, and a score above 1 is kept
// as it is.
TEST(MatchResultCoding, ReadsKindFromItsOneCaseKey) {
    EXPECT_EQ(decodeMatchKind(parseJson(R"({"prefix":{},"foo":1})")), MatchKind::prefix);
    EXPECT_EQ(decodeMatchKind(parseJson(R"({"alignment":{"ignored":[1,2]}})")), MatchKind::alignment);
    const ScoredMatch high = decodeScoredMatch(parseJson(R"({"kind":{"exact":{}},"score":1.5})"));
    EXPECT_EQ(high.score, 1.5);
    EXPECT_EQ(high.kind, MatchKind::exact);
}

TEST(MatchResultCoding, ReadFailures) {
    struct Case {
        const char* json;
        // Selects the decoder: a whole scored match when true, a bare kind when false. The
        // expected path is relative to that root, so it is empty when the root itself is wrong.
        bool asScoredMatch;
        Kind kind;
        const char* path;
        const char* description;
    };
    // Only known case names are counted. Two known keys, an empty object, an unknown "foo" and a
    // wrongly capitalised "Exact" therefore all end in this one message, the last three with a
    // count of zero.
    const char* keyCount = "Invalid number of keys found, expected one.";
    const Case cases[] = {
        {R"({"exact":{},"prefix":{}})", false, Kind::typeMismatch, "", keyCount},
        {R"({})", false, Kind::typeMismatch, "", keyCount},
        {R"({"foo":{}})", false, Kind::typeMismatch, "", keyCount},
        {R"({"Exact":{}})", false, Kind::typeMismatch, "", keyCount},
        {R"("prefix")", false, Kind::typeMismatch, "", "Expected an object but found a string."},
        {R"({"prefix":1})", false, Kind::typeMismatch, "prefix",
         "Expected an object for key \"prefix\" but found a number."},
        {R"({"prefix":null})", false, Kind::valueNotFound, "prefix",
         "Expected an object for key \"prefix\" but found null."},
        {R"({"score":0.5,"kind":{}})", true, Kind::typeMismatch, "kind", keyCount},
        {R"({"score":0.5})", true, Kind::keyNotFound, "kind", "No value associated with key \"kind\"."},
        {R"({"score":"0.5","kind":{"exact":{}}})", true, Kind::typeMismatch, "score",
         "Expected a number for key \"score\" but found a string."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            if (c.asScoredMatch)
                (void)decodeScoredMatch(parseJson(c.json));
            else
                (void)decodeMatchKind(parseJson(c.json));
            // Reached only when nothing was thrown. Without it, a decoder that accepted the bad
            // input would pass unnoticed.
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.codingPathText(), c.path);
            EXPECT_EQ(error.description(), c.description);
        }
    }
    // Shows the path growing through nested objects: the error arises two levels down and is
    // reported as "match.kind". The keys "a" and "b" are both unknown, so the count that fails is
    // zero and not two.
    try {
        (void)decodeMatchResult(parseJson(R"({"candidate":"x","match":{"score":1,"kind":{"a":{},"b":{}}}})"));
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.codingPathText(), "match.kind");
        EXPECT_EQ(error.description(), keyCount);
    }
}

} // namespace
} // namespace sievemark
