// Long notes are read from their beginning, and whole only when that does not settle a match: the
// verdicts, bounds and explanations must be those of reading every text whole, and a search whose
// tokens the beginnings or the index settle must not read a long note whole.
#include "core/search/QueryNormalizer.h"
#include "core/search/private/FieldMatcher.h"
#include "core/search/private/MatchBounds.h"
#include "core/search/private/NativeSearchIndex.h"
#include "core/search/private/RankingWeights.h"
#include "core/search/private/SearchRanker.h"
#include "core/search/private/SearchTokenizer.h"

#include "QtPrinters.h"
#include "SearchTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrine {
namespace {

using SearchRanker::ItemRanker;

QString filler(qsizetype units) {
    QString text;
    while (text.size() < units)
        text += u"The quick brown fox jumps over the lazy dog near the river bank. "_qs;
    return text.left(units);
}

constexpr qsizetype limit = RankingWeights::longTextRead;

// Long texts of every shape the cut meets: words before, at and past the limit, a word across it,
// leading and trailing spaces, a giant word, Latin-1, UTF-8 and wide texts.
std::vector<TavrineItem> longNotes() {
    const QString body = filler(3 * limit);
    const std::vector<QString> notes{
        u"Deploy notes. "_qs + body + u" kafkaesque, then Kafka restarts, rollout done."_qs,
        u"   \n  "_qs + body + u" kafkaesque deploy"_qs,
        QString(limit + 500, u'x') + u" deploy kafka rollout"_qs,
        body + u" kafka"_qs + QString(300, u' '),
        body.left(limit - 3) + u" deploy kafka "_qs + body,
        u"Caf\u00e9 d\u00e9ploy "_qs + body + u" na\u00efve kafka caf\u00e9"_qs,
        u"\u2018quoted\u2019 \u2013 \U0001F600 "_qs + body + u" \u2013 \U0001F600 rollout kafka"_qs,
        u"\u65e5\u672c\u8a9e "_qs.repeated(limit / 2) + u" kafka rollout"_qs,
        body.left(limit - 1) + u"   "_qs + body.left(100) + u" rollout"_qs,
        QString(limit + 20, u' ') + u"deploy kafka"_qs,
    };
    std::vector<TavrineItem> items;
    for (const QString& note : notes) {
        TavrineItem item = testing::entry(u"Long "_qs + QString::number(items.size()));
        item.notes = note;
        items.push_back(item);
    }
    TavrineItem shortOne = testing::entry(u"Deploy kafka"_qs);
    shortOne.notes = u"a short note on the river"_qs;
    items.push_back(shortOne);
    return items;
}

const QStringList queries{
    u"kafka"_qs,        u"deploy kafka"_qs,  u"quick brown"_qs,  u"river bank deploy"_qs,
    u"kafkaesque"_qs,   u"rollout"_qs,       u"brwn fox"_qs,     u"zqxv"_qs,
    u"deploy ok"_qs,    u"caf\u00e9"_qs,     u"na\u00efve"_qs,   u"then kafka"_qs,
    u"rollout done"_qs, u"lazy dog"_qs,      u"\u65e5\u672c"_qs, u"kafka restarts"_qs,
    u"afkaes"_qs,       u"kaesque"_qs,       u"ollou"_qs,        u"rolout"_qs,
    u"kafak"_qs,        u"estarts kafka"_qs, u"ploy"_qs};

TEST(LongTextRankingTest, ReadingBeginningsJudgesBoundsAndExplainsAsReadingWholeTexts) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::vector<TavrineItem> items = longNotes();
    const NativeSearchIndex index(items, QueryNormalizer());
    int judged = 0;
    for (const QString& query : queries) {
        const SearchQueryPlan plan = SearchRanker::plan(QueryNormalizer().parse(query));
        const MatchBounds bounds(index, plan);
        ItemRanker beginnings(plan);
        ItemRanker whole(plan, ItemRanker::Reading::wholeTexts);
        for (const TavrineItem& item : items) {
            SCOPED_TRACE("query '" + query.toStdString() + "', entry " + item.name.toString().toStdString());
            const ItemSlot slot = *index.slot(item.id);
            const bool folds = !index.foldUnsureIDs().contains(slot);
            MatchBounds::EntryFields fields;
            const bool placed = bounds.narrows() && bounds.fieldsOf(slot, fields);
            const auto fast = beginnings.judge(item, 0, 0, folds, placed ? &fields : nullptr);
            const auto slow = whole.judge(item, 0, 0, folds);
            ASSERT_EQ(fast.has_value(), slow.has_value());
            if (placed) {
                EXPECT_EQ(beginnings.bound(&item, fields, 0, 0, true),
                          whole.bound(&item, fields, 0, 0, true));
            }
            if (!fast)
                continue;
            ++judged;
            EXPECT_EQ(fast->score, slow->score);
            ASSERT_EQ(fast->strongestCount, slow->strongestCount);
            for (std::size_t i = 0; i < fast->strongestCount; ++i) {
                EXPECT_EQ(fast->strongest[i].kind, slow->strongest[i].kind);
                EXPECT_EQ(fast->strongest[i].index, slow->strongest[i].index);
            }
            EXPECT_EQ(beginnings.explain(item, *fast), whole.explain(item, *slow));
            if (placed) {
                EXPECT_GE(beginnings.bound(&item, fields, 0, 0, true),
                          fast->score - ItemRanker::scoreTolerance);
            }
        }
    }
    EXPECT_GT(judged, 60);
}

// A query whose tokens stand in the beginnings, or that the index places nowhere in the notes, reads
// no long note whole; a token that stands only far into a note is still found there.
TEST(LongTextRankingTest, ALongNoteIsReadWholeOnlyForATokenItsBeginningLacks) {
    const std::vector<TavrineItem> items = longNotes();
    const NativeSearchIndex index(items, QueryNormalizer());
    const TavrineItem& first = items.front(); // "Kafka" and "rollout" only past the limit
    struct Case {
        QString query;
        bool readsWhole;
        bool found;
    };
    const std::vector<Case> cases{
        {u"quick brown"_qs, false, true}, {u"deploy lazy"_qs, false, true}, {u"zqxv"_qs, false, false},
        {u"rollout"_qs, true, true},      {u"kafka deploy"_qs, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        const SearchQueryPlan plan = SearchRanker::plan(QueryNormalizer().parse(c.query));
        const MatchBounds bounds(index, plan);
        const ItemSlot slot = *index.slot(first.id);
        MatchBounds::EntryFields fields;
        ASSERT_TRUE(bounds.fieldsOf(slot, fields));
        ItemRanker ranker(plan);
        const auto verdict = ranker.judge(first, 0, 0, true, &fields);
        ASSERT_EQ(verdict.has_value(), c.found);
        if (verdict)
            ranker.explain(first, *verdict);
        ranker.bound(&first, fields, 0, 0, true);
        EXPECT_EQ(ranker.wholeTextReads() > 0, c.readsWhole);
    }
}

// The matcher given a long text's beginning answers as given the whole, for every length of
// beginning, and asks for the whole only when the beginning ends before the words read.
TEST(LongTextRankingTest, TheMatcherGivenABeginningAnswersAsGivenTheWhole) {
    const std::vector<TavrineItem> items = longNotes();
    for (const QString& query : queries) {
        const SearchQueryPlan plan = SearchRanker::plan(QueryNormalizer().parse(query));
        FieldMatcher wholeMatcher(plan);
        FieldMatcher partMatcher(plan);
        for (const TavrineItem& item : items) {
            const QString text = item.notes.toString();
            const bool folds = SearchTokenizer::foldsWithinTokens(text);
            const auto expected = wholeMatcher.match(text, 1000, false, folds);
            const std::vector<text::TextRange> expectedRanges = wholeMatcher.ranges();
            const std::vector<qsizetype> expectedTokens = wholeMatcher.matchedTokens();
            const bool mayHold = wholeMatcher.mayHoldPhrase(text);
            for (const qsizetype length :
                 {limit - 1, limit + 3, limit + 40, limit + limit / 4, text.size() - 1}) {
                SCOPED_TRACE("query '" + query.toStdString() + "', " + item.name.toString().toStdString() +
                             ", beginning of " + std::to_string(length));
                if (length >= text.size())
                    continue;
                int wholeAsked = 0;
                const FieldMatcher::WholeText whole = [&] {
                    ++wholeAsked;
                    return QStringView(text);
                };
                const QStringView beginning = QStringView(text).first(length);
                const auto got = partMatcher.match(beginning, whole, 1000, false, folds);
                ASSERT_EQ(got.has_value(), expected.has_value());
                EXPECT_EQ(partMatcher.mayHoldPhrase(beginning, whole), mayHold);
                if (!got)
                    continue;
                EXPECT_EQ(got->score, expected->score);
                EXPECT_EQ(got->phraseMatched, expected->phraseMatched);
                EXPECT_EQ(partMatcher.ranges(), expectedRanges);
                EXPECT_EQ(partMatcher.matchedTokens(), expectedTokens);
                // The whole is asked for only when the beginning ends before the words read, or for a
                // token the words read lack.
                const auto leading =
                    std::find_if(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); }) -
                    text.begin();
                if (length >= limit + limit / 4 && leading < 100 &&
                    expectedTokens.size() == plan.tokens.size() &&
                    std::all_of(expectedRanges.begin(), expectedRanges.end(),
                                [&](const text::TextRange& range) { return range.upper <= limit; })) {
                    EXPECT_EQ(wholeAsked, 0);
                }
            }
        }
    }
}

} // namespace
} // namespace tavrine
