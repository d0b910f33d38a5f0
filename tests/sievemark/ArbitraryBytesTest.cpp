// The matcher takes whatever bytes a caller hands it: invalid UTF-8, NUL bytes, stray
// continuation bytes, very long runs. None of that may crash it or push a score out of 0...1.

#include "sievemark/Highlight.h"
#include "sievemark/MatchConfig.h"
#include "sievemark/Sievemarker.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace sievemark;

namespace {

// Bytes biased towards what breaks decoders: NUL, ASCII letters, lead and continuation bytes.
std::string arbitraryBytes(std::mt19937& random, std::size_t maxLength) {
    static constexpr unsigned char interesting[] = {0x00, 'a',  'b',  'A',  ' ',  '/',  '_',  0x80, 0xBF,
                                                    0xC3, 0xA9, 0xE2, 0x82, 0xF0, 0x9F, 0xFF, 0xFE, 0xC0};
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof interesting - 1);
    std::string bytes(length(random), '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() % 3 == 0 ? anyByte(random) : interesting[pick(random)]);
    return bytes;
}

void expectSound(const Sievemarker& matcher, const std::string& query, const std::string& candidate,
                 ScoringBuffer& buffer) {
    const std::optional<ScoredMatch> scored = matcher.score(candidate, matcher.prepare(query), buffer);
    if (scored) {
        EXPECT_GE(scored->score, 0.0);
        EXPECT_LE(scored->score, 1.0);
    }
    const auto ranges = highlight(matcher, candidate, std::string_view(query));
    if (!ranges)
        return;
    std::size_t previousUpper = 0;
    for (const ByteRange& range : *ranges) {
        EXPECT_LE(previousUpper, range.lower);
        EXPECT_LT(range.lower, range.upper);
        EXPECT_LE(range.upper, candidate.size());
        previousUpper = range.upper;
    }
}

TEST(ArbitraryBytes, NeverCrashAndScoresStayWithinZeroToOne) {
    for (const MatchConfig* config : {&MatchConfig::editDistance(), &MatchConfig::smithWaterman()}) {
        const Sievemarker matcher(*config);
        ScoringBuffer buffer = matcher.makeBuffer();
        std::mt19937 random(config == &MatchConfig::editDistance() ? 23u : 29u);
        for (int iteration = 0; iteration < 20000; ++iteration) {
            const std::string query = arbitraryBytes(random, 8);
            const std::string candidate = arbitraryBytes(random, iteration % 50 == 0 ? 700 : 40);
            SCOPED_TRACE(testing::PrintToString(query) + " in " + testing::PrintToString(candidate));
            expectSound(matcher, query, candidate, buffer);
            if (HasFailure())
                return;
        }
    }
}

TEST(ArbitraryBytes, MegabyteCandidatesOfInvalidText) {
    std::mt19937 random(31);
    std::string candidate(2 << 20, '\0');
    for (char& byte : candidate)
        byte = static_cast<char>(random());
    candidate.replace(candidate.size() / 2, 6, "deploy");
    for (const MatchConfig* config : {&MatchConfig::editDistance(), &MatchConfig::smithWaterman()}) {
        const Sievemarker matcher(*config);
        ScoringBuffer buffer = matcher.makeBuffer();
        for (const std::string& query :
             {std::string("deploy"), std::string("dpl"), std::string("\0\xff", 2), std::string()})
            expectSound(matcher, query, candidate, buffer);
    }
}

// Where scoring and highlighting once disagreed: a NUL query byte took the missing ASCII base of a
// letter such as ß (0) for a match, and a lone lead byte matched the first byte of a combining mark
// or of a two- or three-byte character that folding keeps together.
TEST(ArbitraryBytes, ScoreAndHighlightAgreeOnBytesThatAreNotUTF8) {
    struct Case {
        std::string query;
        std::string candidate;
        bool matches;
    };
    const Case cases[] = {
        {std::string("\0", 1), "\xc3\x9f", false},  // ß has no ASCII base
        {std::string("\0", 1), "a\xc3\x9f", false}, // nor in a longer text
        {std::string("\0", 1), std::string("\0", 1), true},
        {"\xcc", "\xcc\xac", false}, // a combining mark, which folding drops
        {"\xcc", "x \xcc\xac", false},
        {"\xcc", "\xcc", true},          // a stray byte still finds itself
        {"\xe2", "\xe2\x80\x99", false}, // a quotation mark, folded to an apostrophe
        {"a", "\xca\x41", false},        // the A is folded with the byte before it
        {"a", "\xe2\xf0\x41", false},
        {"a", "\xc3\xa0", true},  // à
        {"a", "x\xc3\x80", true}, // À
    };
    for (const MatchConfig* config : {&MatchConfig::editDistance(), &MatchConfig::smithWaterman()}) {
        const Sievemarker matcher(*config);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.query) + " in " + testing::PrintToString(c.candidate));
            ScoringBuffer buffer = matcher.makeBuffer();
            const std::optional<ScoredMatch> scored =
                matcher.score(c.candidate, matcher.prepare(c.query), buffer);
            const auto ranges = highlight(matcher, c.candidate, std::string_view(c.query));
            EXPECT_EQ(scored.has_value(), c.matches);
            EXPECT_EQ(ranges.has_value() && !ranges->empty(), c.matches);
        }
    }
}

// For any query that folds to at least one byte, a candidate scores exactly when its highlight has a
// range. The bytes are those at which a folding rule starts or that such a rule swallows.
TEST(ArbitraryBytes, ACandidateScoresExactlyWhenItsHighlightHasARange) {
    static constexpr unsigned char folding[] = {
        0x00, 'a',  'b',  'A',  'B',  ' ',  '_',  '-',  '\'', '`',  0x80, 0x81, 0x91, 0x92, 0x93, 0x99, 0x9F,
        0xA0, 0xA9, 0xAC, 0xB4, 0xBB, 0xBF, 0xC2, 0xC3, 0xCA, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xE2, 0xF0};
    for (const MatchConfig* config : {&MatchConfig::editDistance(), &MatchConfig::smithWaterman()}) {
        const Sievemarker matcher(*config);
        std::mt19937 random(config == &MatchConfig::editDistance() ? 37u : 41u);
        const auto bytes = [&](std::size_t maxLength) {
            std::string text(std::uniform_int_distribution<std::size_t>(0, maxLength)(random), '\0');
            for (char& byte : text)
                byte = static_cast<char>(random() % 4 == 0 ? random() % 256
                                                           : folding[random() % sizeof folding]);
            return text;
        };
        for (int iteration = 0; iteration < 100000; ++iteration) {
            const std::string queryText = bytes(iteration % 3 == 0 ? 1 : 5);
            const std::string candidate = bytes(12);
            const FuzzyQuery query = matcher.prepare(queryText);
            if (query.lowercased().empty())
                continue;
            ScoringBuffer buffer = matcher.makeBuffer();
            const bool scored = matcher.score(candidate, query, buffer).has_value();
            const auto ranges = highlight(matcher, candidate, query);
            ASSERT_EQ(scored, ranges.has_value() && !ranges->empty())
                << testing::PrintToString(queryText) << " in " << testing::PrintToString(candidate);
        }
    }
}

} // namespace
