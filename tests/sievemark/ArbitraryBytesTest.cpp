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

} // namespace
