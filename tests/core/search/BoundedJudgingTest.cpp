#include "core/search/private/BoundedJudging.h"
#include "core/search/QueryNormalizer.h"
#include "core/text/Text.h"

#include "QtPrinters.h"
#include "SearchTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace tavrine {
namespace {

// Few words and few names, so that many candidates tie on score and on name.
const QStringList tieWords{u"deploy"_qs,    u"roll"_qs, u"out"_qs, u"app"_qs,
                           u"caf\u00e9"_qs, u"-"_qs,    u" "_qs,   u"x"_qs};
const QStringList entryNames{u"Alpha"_qs, u"alpha"_qs, u"Beta"_qs, u"deploy app"_qs, u"Roll out"_qs};

// The first `limit` IDs in result order: score, name ignoring case, then ID.
QStringList firstIDs(std::vector<std::pair<double, const TavrineItem*>> scored, std::size_t limit) {
    std::sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first > b.first;
        if (const int order =
                text::compareLocalizedCaseInsensitive(a.second->name.toString(), b.second->name.toString());
            order != 0)
            return order < 0;
        return text::codePointLess(a.second->id.toString(), b.second->id.toString());
    });
    QStringList ids;
    for (std::size_t i = 0; i < std::min(limit, scored.size()); ++i)
        ids.append(scored[i].second->id);
    return ids;
}

// Judging in order of bounds must keep exactly the results that judging every candidate keeps.
TEST(BoundedJudgingTest, KeepsWhatJudgingEveryCandidateKeeps) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::mt19937 random(17);
    std::vector<TavrineItem> items;
    for (int i = 0; i < 1500; ++i) {
        TavrineItem item = testing::entry(entryNames[i % entryNames.size()]);
        item.description = testing::randomText(tieWords, random, 1, 10);
        item.notes = testing::randomText(tieWords, random, 0, 14);
        if (i % 4 == 0)
            item.aliases = {testing::randomText(tieWords, random, 1, 3)};
        // Many entries alike, whose scores tie exactly: the order among them comes from their names.
        if (i % 3 == 0) {
            item.description = u"deploy app roll out"_qs;
            item.notes = QString();
            item.aliases.clear();
        }
        items.push_back(item);
    }
    const NativeSearchIndex index(items, QueryNormalizer());
    WorkerPool pool(2);
    int compared = 0;
    for (int round = 0; round < 120; ++round) {
        // Queries that the many alike entries answer, and others.
        const QStringList alike{u"deploy"_qs, u"roll out"_qs, u"app"_qs, u"deploy app"_qs, u"out"_qs};
        const QString query =
            round % 2 == 0 ? alike[(round / 2) % alike.size()] : testing::randomText(tieWords, random, 1, 4);
        const SearchQueryPlan plan = SearchRanker::plan(QueryNormalizer().parse(query));
        if (plan.rawText.isEmpty())
            continue;
        const MatchBounds bounds(index, plan);
        std::vector<SearchCandidateSet::Entry> candidates;
        std::vector<double> usage;
        for (const TavrineItem& item : items) {
            const ItemSlot slot = *index.slot(item.id);
            if (bounds.narrows() && !bounds.mayCover(slot))
                continue;
            // Evidence and usage on a coarse scale, so that equal scores are common.
            const bool alikeEntry = item.description == u"deploy app roll out"_qs;
            candidates.push_back(
                {slot,
                 alikeEntry ? 500.0 : double(std::uniform_int_distribution<int>(0, 3)(random) * 50),
                 {}});
            usage.push_back(alikeEntry ? 100.0 : std::uniform_int_distribution<int>(0, 1)(random) * 100.0);
        }
        const std::size_t limit = 1 + static_cast<std::size_t>(round % 10);

        BoundedJudging judging(index, bounds, plan, candidates, usage, pool);
        std::vector<std::pair<double, const TavrineItem*>> bounded;
        for (const BoundedJudging::Accepted& accepted : judging.accepted(static_cast<std::int64_t>(limit)))
            bounded.emplace_back(accepted.verdict.score, index.item(candidates[accepted.candidate].slot));

        SearchRanker::ItemRanker ranker(plan);
        std::vector<std::pair<double, const TavrineItem*>> everyone;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const ItemSlot slot = candidates[i].slot;
            const auto verdict = ranker.judge(*index.item(slot), candidates[i].score, usage[i],
                                              !index.foldUnsureIDs().contains(slot));
            if (verdict && verdict->strongestCount > 0)
                everyone.emplace_back(verdict->score, index.item(slot));
        }
        ++compared;
        EXPECT_EQ(firstIDs(bounded, limit), firstIDs(everyone, limit))
            << "query '" << query.toStdString() << "'";
    }
    EXPECT_GT(compared, 80);
}

// A query text ending in "-" after a word is placed only where the word stands before a joiner:
// inside a longer token, or at the end of a run the joiner ended. Each entry's bound from the index
// must stay at or above its judged score, also for a run that came with an entry added to a copy.
TEST(BoundedJudgingTest, AQueryEndingInAJoinerIsNeverBoundBelowItsScore) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QStringList notes{
        u"a score-based rank"_qs, u"the score- line"_qs, u"the score_ line"_qs, u"plain score"_qs,
        u"CORE-12 failed"_qs,     u"core - apart"_qs,    u"SCORE-"_qs,          u"hard\u00e7ore- x"_qs,
        u"an encore"_qs};
    std::vector<TavrineItem> items;
    for (const QString& note : notes) {
        TavrineItem item = testing::entry(u"Entry "_qs + QString::number(items.size()));
        item.notes = note;
        items.push_back(item);
    }
    NativeSearchIndex index(items, QueryNormalizer());
    // Added later: its run gives a token the index already holds a cut before a joiner.
    TavrineItem later = testing::entry(u"Later"_qs);
    later.notes = u"encore- again"_qs;
    NativeSearchIndex copy(index);
    copy.insert(later, QueryNormalizer());
    items.push_back(later);

    for (const QString& query : {u"core-"_qs, u"score-"_qs, u"plain score-"_qs, u"core_"_qs, u"score--"_qs}) {
        const SearchQueryPlan plan = SearchRanker::plan(QueryNormalizer().parse(query));
        const MatchBounds bounds(copy, plan);
        SearchRanker::ItemRanker ranker(plan);
        int judged = 0;
        for (const TavrineItem& item : items) {
            const ItemSlot slot = *copy.slot(item.id);
            const auto verdict = ranker.judge(item, 0, 0, !copy.foldUnsureIDs().contains(slot));
            MatchBounds::EntryFields fields;
            if (!verdict || !bounds.fieldsOf(slot, fields))
                continue;
            ++judged;
            EXPECT_GE(ranker.bound(&item, fields, 0, 0, false),
                      verdict->score - SearchRanker::ItemRanker::scoreTolerance)
                << "query '" << query.toStdString() << "', notes '" << item.notes.toString().toStdString()
                << "'";
        }
        EXPECT_GT(judged, 0) << query.toStdString();
    }
}

} // namespace
} // namespace tavrine
