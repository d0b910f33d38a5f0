// Near misses: indexed tokens an edit or two away, and matcher scores over the fields of the
// entries found so far.

#include "SearchTestSupport.h"

#include "QtPrinters.h"
#include "core/search/private/FuzzyRescue.h"
#include "core/search/private/SearchRanker.h"

namespace tavrine::testing {
namespace {

TavrineItem described(const QString& name, const QString& description) {
    TavrineItem item = entry(name);
    item.description = description;
    return item;
}

struct Rescued {
    QHash<QString, double> scores; // by entry name
    QStringList credited;          // by the token stage
};

// Runs the token stage alone, from an empty candidate set, so each score is that stage's own
// credit. Scores are keyed by entry name: entries passed in one call need distinct names, or a
// later one replaces an earlier one.
Rescued tokenStage(const std::vector<TavrineItem>& items, const QString& query,
                   const QStringList& filters = {}) {
    const NativeSearchIndex index(items, QueryNormalizer());
    SearchCandidateSet candidates;
    const ItemSlotSet credited =
        FuzzyRescue::addFuzzyTokenCandidates(candidates, index, planFor(query), index.itemIDs(filters));
    Rescued rescued;
    for (const SearchCandidateSet::Entry& entry : candidates.entries()) {
        rescued.scores.insert(index.item(entry.slot)->name, entry.score);
        EXPECT_EQ(entry.sources, CandidateSources{CandidateSource::fuzzy});
    }
    credited.forEach([&](ItemSlot slot) { rescued.credited.append(index.item(slot)->name); });
    rescued.credited.sort();
    return rescued;
}

TEST(FuzzyTokenStageTest, CreditsThePostingsOfNearTokensWithTheSameInitial) {
    TavrineItem tagged = described(u"Tagged"_qs, u"deploy"_qs);
    tagged.tags = {u"ops"_qs};
    const std::vector<TavrineItem> items{described(u"Note"_qs, u"deploy"_qs), tagged,
                                         described(u"Other"_qs, u"employ"_qs)};
    const Rescued deploi = tokenStage(items, u"deploi"_qs);
    // "deploi" is one substitution from "deploy". That edit does not shrink the credit: this query
    // and the exact one below both give 0.72 x 170 = 122.4.
    EXPECT_DOUBLE_EQ(deploi.scores.value(u"Note"_qs), 0.72 * 170);
    EXPECT_EQ(deploi.credited, (QStringList{u"Note"_qs, u"Tagged"_qs}));
    // Distance 0 counts too.
    EXPECT_DOUBLE_EQ(tokenStage(items, u"deploy"_qs).scores.value(u"Note"_qs), 0.72 * 170);
    // Another first character is never compared.
    EXPECT_TRUE(tokenStage(items, u"xeploy"_qs).scores.isEmpty());
    // Entries outside the filters are never credited.
    EXPECT_EQ(tokenStage(items, u"deploi"_qs, {u"ops"_qs}).credited, QStringList{u"Tagged"_qs});
    // A filter no entry carries leaves nothing eligible, unlike an empty filter list, which does
    // not restrict.
    EXPECT_TRUE(tokenStage(items, u"deploi"_qs, {u"nothing"_qs}).credited.isEmpty());
    // Tokens under 4 characters take no part.
    EXPECT_TRUE(tokenStage({described(u"Short"_qs, u"abc"_qs)}, u"abd"_qs).scores.isEmpty());
}

TEST(FuzzyTokenStageTest, TheEditBudgetGrowsWithTheQueryToken) {
    // These words share one run of letters, so their distance from the ten-letter query is the
    // difference in length: 2 for eight and twelve letters, 3 for seven and thirteen, which is
    // over the budget.
    const std::vector<TavrineItem> items{
        described(u"Eight"_qs, u"abcdefgh"_qs), described(u"Seven"_qs, u"abcdefg"_qs),
        described(u"Twelve"_qs, u"abcdefghijkl"_qs), described(u"Thirteen"_qs, u"abcdefghijklm"_qs)};
    // 10 characters: two edits, indexed tokens of 8 to 12 characters.
    EXPECT_EQ(tokenStage(items, u"abcdefghij"_qs).credited, (QStringList{u"Eight"_qs, u"Twelve"_qs}));
    // 6 characters: one edit.
    EXPECT_TRUE(tokenStage({described(u"Swap"_qs, u"deploy"_qs)}, u"depoly"_qs).credited.isEmpty());
    // Swapping two neighbouring letters costs two edits, not one: "depoly" misses "deploy" on a
    // budget of one, while "deplyoment" reaches "deployment" on a budget of two.
    EXPECT_EQ(tokenStage({described(u"Swap"_qs, u"deployment"_qs)}, u"deplyoment"_qs).credited,
              QStringList{u"Swap"_qs});
}

TEST(FuzzyRescueTest, ShortQueriesGetNoFuzzyCredit) {
    // The entry holds "ab" itself and "abc", one edit from "abd", so the empty results come from
    // the length of the query and not from a lack of near tokens.
    const std::vector<TavrineItem> items{described(u"Short"_qs, u"ab abc abcd"_qs)};
    const NativeSearchIndex index(items, QueryNormalizer());
    const FuzzyRescue rescue;
    for (const QString& query : {u"ab"_qs, u"abd"_qs, u"a b"_qs}) {
        SCOPED_TRACE(query.toStdString());
        SearchCandidateSet candidates;
        rescue.addFuzzyCandidates(candidates, index, planFor(query), index.itemIDs({}));
        EXPECT_TRUE(candidates.isEmpty());
    }
}

TEST(FuzzyRescueTest, FieldsOfFoundEntriesAreScoredByTheMatcher) {
    const std::vector<TavrineItem> items{described(u"Kubernetes rollout"_qs, u"Restart every pod"_qs)};
    const NativeSearchIndex index(items, QueryNormalizer());
    const FuzzyRescue rescue;
    SearchCandidateSet candidates;
    // The query lacks one letter of a word in the entry's name, so the token credit rests on 300
    // here and not on the 170 seen for descriptions.
    rescue.addFuzzyCandidates(candidates, index, planFor(u"kubernets"_qs), index.itemIDs({}));
    ASSERT_EQ(candidates.size(), 1u);
    // The token stage alone gives 0.72 x 300; the name field adds 300 x its matcher score.
    EXPECT_GT(candidates.entries().front().score, 0.72 * 300);
    EXPECT_EQ(candidates.entries().front().sources, CandidateSources{CandidateSource::fuzzy});
}

TEST(FuzzyRescueTest, ScoresOnlyTheSixHundredSmallestIDs) {
    std::vector<TavrineItem> items;
    // Padding to three digits makes the text order of the IDs follow the numbers. Unpadded, "ID-7"
    // would sort after "ID-600" and the cut at 600 would fall elsewhere.
    for (int i = 0; i < 700; ++i)
        items.push_back(withID(described(QString::number(i), u"kubernetes"_qs),
                               u"ID-"_qs + QString::number(i).rightJustified(3, u'0')));
    const NativeSearchIndex index(items, QueryNormalizer());
    const FuzzyRescue rescue;
    SearchCandidateSet candidates;
    rescue.addFuzzyCandidates(candidates, index, planFor(u"kubernetes"_qs), index.itemIDs({}));
    // The cap does not limit the token stage: all 700 entries become candidates, and it decides
    // only which of them get a matcher score on top.
    ASSERT_EQ(candidates.size(), 700u);
    // "kubernetes" and its indexed variants are all within two edits.
    SearchCandidateSet tokensOnly;
    FuzzyRescue::addFuzzyTokenCandidates(tokensOnly, index, planFor(u"kubernetes"_qs), index.itemIDs({}));
    // The searched word stands in the same description in every entry, so the first candidate's
    // score serves as the baseline for all 700.
    const double tokenStageOnly = tokensOnly.entries().front().score;
    EXPECT_GE(tokenStageOnly, 0.72 * 170);
    for (const SearchCandidateSet::Entry& entry : candidates.entries()) {
        // Dropping the three characters of "ID-" gives the number back: "ID-042" reads as 42.
        const int number = index.itemID(entry.slot).toString().mid(3).toInt();
        if (number < 600) {
            EXPECT_GT(entry.score, tokenStageOnly) << number;
        } else {
            EXPECT_DOUBLE_EQ(entry.score, tokenStageOnly) << number;
        }
    }
}

class FuzzySearchTest : public StoreTest {};

TEST_F(FuzzySearchTest, ATypoStillFindsTheEntry) {
    TavrineItem item = entry(u"Restart deployment"_qs);
    item.description = u"Rolls every kubernetes pod"_qs;
    store->replaceAll({item, entry(u"Unrelated note"_qs)});
    // The typos are a dropped letter, swaps in a description word and in a name word, and a
    // misspelt word beside a correct one.
    for (const QString& query :
         {u"kubernets"_qs, u"kubrenetes"_qs, u"deploymnet"_qs, u"restrat deployment"_qs}) {
        SCOPED_TRACE(query.toStdString());
        const std::vector<RankedSearchCandidate> ranked = SearchStoreProbe::rankedSearch(*store, query, 20);
        ASSERT_FALSE(ranked.empty());
        EXPECT_EQ(ranked.front().result.item.name, u"Restart deployment"_qs);
    }
    EXPECT_TRUE(SearchStoreProbe::rankedSearch(*store, u"kubrenetes"_qs, 20)
                    .front()
                    .candidate.sources.contains(CandidateSource::fuzzy));
}

} // namespace
} // namespace tavrine::testing
