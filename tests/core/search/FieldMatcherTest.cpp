// The in-place matcher against the direct route over normalised copies, on random texts and queries
// over an alphabet chosen to reach every stage: joiners, case, line breaks, accents precomposed and
// combining, a two-unit emoji, "ß" (which folds to two letters) and the characters that lower-casing
// turns into ASCII.
#include "core/search/private/FieldMatcher.h"
#include "core/search/QueryNormalizer.h"
#include "core/search/private/RankingWeights.h"
#include "core/search/private/SearchRanker.h"
#include "core/search/private/SearchTokenizer.h"

#include "QtPrinters.h"
#include "SearchTestSupport.h"

#include <QString>

#include <gtest/gtest.h>

#include <random>
#include <unicode/normalizer2.h>

using namespace tavrine;

namespace {

const QStringList fieldPieces{
    u"de"_qs,     u"ploy"_qs,    u"Dep"_qs,        u"lo"_qs,     u"y"_qs,    u"s"_qs, u"ing"_qs,
    u"-"_qs,      u"_"_qs,       u" "_qs,          u"  "_qs,     u"\r\n"_qs, u"."_qs, u"caf"_qs,
    u"\u00e9"_qs, u"e\u0301"_qs, u"E"_qs,          u"\u00df"_qs, u"ss"_qs,   u"K"_qs, u"\u212a"_qs,
    u"\u0130"_qs, u"i"_qs,       u"\U0001F600"_qs, u"\u00a0"_qs, u"app"_qs,  u"x"_qs, u"\u00c9T\u00c9"_qs};

QString randomText(std::mt19937& random, int maxPieces) {
    return tavrine::testing::randomText(fieldPieces, random, 0, maxPieces);
}

TEST(FieldMatcherTest, InPlaceMatchingAgreesWithTheDirectRoute) {
    std::mt19937 random(20261212);
    int matches = 0;
    for (int round = 0; round < 2000; ++round) {
        const SearchQueryPlan plan = SearchRanker::plan(QueryNormalizer().parse(randomText(random, 4)));
        FieldMatcher inPlace(plan);
        FieldMatcher direct(plan, FieldMatcher::Path::generalOnly);
        for (int field = 0; field < 40; ++field) {
            const QString text = randomText(random, 12);
            const bool exactOverride = field % 9 == 0;
            const auto fast =
                inPlace.match(text, 1000, exactOverride, SearchTokenizer::foldsWithinTokens(text));
            const auto slow = direct.match(text, 1000, exactOverride);
            SCOPED_TRACE((u"query '"_qs + plan.rawText + u"' text '"_qs + text + u"'"_qs).toStdString());
            ASSERT_EQ(fast.has_value(), slow.has_value());
            if (!fast)
                continue;
            ++matches;
            EXPECT_EQ(fast->score, slow->score);
            EXPECT_EQ(fast->phraseMatched, slow->phraseMatched);
            EXPECT_EQ(inPlace.ranges(), direct.ranges());
            EXPECT_EQ(inPlace.matchedTokens(), direct.matchedTokens());
        }
    }
    EXPECT_GT(matches, 1000); // the alphabet does reach the stages
}

// The in-place path looks for an ASCII query text among a mixed text's ASCII units unless one of
// these characters is present: they are the only ones beyond ASCII that lower-casing and
// composing turn into ASCII.
TEST(FieldMatcherTest, OnlyFourCharactersBecomeAsciiWhenLoweredAndComposed) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* composer = icu::Normalizer2::getNFCInstance(status);
    ASSERT_TRUE(U_SUCCESS(status));
    std::vector<char32_t> found;
    for (char32_t codePoint = 0x80; codePoint <= 0x10FFFF; ++codePoint) {
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
            continue;
        const QString lowered = QString::fromUcs4(&codePoint, 1).toLower();
        const icu::UnicodeString source(false, reinterpret_cast<const UChar*>(lowered.utf16()),
                                        lowered.size());
        const icu::UnicodeString composed = composer->normalize(source, status);
        for (int32_t i = 0; i < composed.length(); ++i)
            if (composed.charAt(i) < 0x80) {
                found.push_back(codePoint);
                break;
            }
    }
    EXPECT_EQ(found, (std::vector<char32_t>{0x0130, 0x037E, 0x1FEF, 0x212A}));
}

} // namespace

// A note of megabytes is read word by word only up to a limit; a token past it is still found, where
// it stands, and highlighted there.
TEST(FieldMatcherTest, ALongTextIsReadUpToItsLimitAndStillFoundBeyond) {
    QString filler;
    while (filler.size() < 2'000'000)
        filler += u"The quick brown fox jumps over the lazy dog near the river bank. "_qs;
    struct Case {
        QString query;
        QString tail;
        qsizetype matched;
    };
    const std::vector<Case> cases{
        {u"deploy kafka"_qs, u" then Kafka restarts."_qs, 2},
        {u"deploy kafka"_qs, u" then kafkaesque logs."_qs, 2}, // inside a word, long enough
        {u"deploy ok"_qs, u" then okay."_qs, 1},               // too short to be found inside a word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString() + " /" + c.tail.toStdString());
        const QString text = u"Deploy notes. "_qs + filler + c.tail;
        const SearchQueryPlan plan = SearchRanker::plan(QueryNormalizer().parse(c.query));
        FieldMatcher matcher(plan);
        ASSERT_TRUE(matcher.match(text, 1.0, false).has_value());
        EXPECT_EQ(qsizetype(matcher.matchedTokens().size()), c.matched);
        EXPECT_LE(matcher.unitsRead(), RankingWeights::longTextRead + 100);
        if (c.matched == 2) {
            const text::TextRange last = matcher.ranges().back();
            EXPECT_EQ(text.mid(last.lower, 5).toLower(), u"kafka"_qs);
            const SearchRanker::DisplayText shown =
                SearchRanker::displayTextAndRanges(text, {last}, RankingWeights::snippetLength);
            ASSERT_FALSE(shown.ranges.empty());
            EXPECT_LE(shown.text.size(), RankingWeights::snippetLength + 6);
            ASSERT_EQ(shown.ranges.size(), 1u);
            const SearchTextRange range = shown.ranges.front();
            EXPECT_EQ(shown.text.mid(qsizetype(range.location), 5).toLower(), u"kafka"_qs);
        }
    }
}
