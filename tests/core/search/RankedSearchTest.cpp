// The candidate stages, the cache key and the result order of a ranked search.

#include "SearchTestSupport.h"

#include "QtPrinters.h"
#include "core/search/private/SearchCandidateStages.h"
#include "core/search/private/SearchRanker.h"

namespace tavrine::testing {
namespace {

// The candidate scores one stage gives, by entry name.
QHash<QString, double> stageScores(const std::vector<TavrineItem>& items, const QString& query,
                                   void (*stage)(SearchCandidateSet&, const NativeSearchIndex&,
                                                 const SearchQueryPlan&, const ItemSlotSet&)) {
    const NativeSearchIndex index(items, QueryNormalizer());
    SearchCandidateSet candidates;
    // Filters of the query are not applied here: the allowed set comes from an empty filter list,
    // so a query with an @tag would still let the stage credit entries that lack the tag.
    stage(candidates, index, planFor(query), index.itemIDs({}));
    QHash<QString, double> scores;
    // The map is keyed by the exact name, so " Deploy App " and "Deploy App" stay apart, but two
    // entries of the same name would overwrite each other. A missing name reads as 0 through
    // value(), so its absence has to be tested with contains() or the size.
    for (const SearchCandidateSet::Entry& entry : candidates.entries())
        scores.insert(index.item(entry.slot)->name, entry.score);
    return scores;
}

TEST(CandidateStagesTest, ExactStageCreditsBugIDsNamesAndAliases) {
    TavrineItem bug = entry(u"Login fails"_qs, QString(), TavrineItemType::bug);
    bug.bugID = u"ABC-123"_qs;
    TavrineItem aliased = entry(u"List containers"_qs);
    aliased.aliases = {u"Deploy App"_qs};
    TavrineItem labelled = entry(u"Labelled"_qs);
    // The display has to hold a value before its label can be set through it.
    labelled.display = TavrineDisplay{};
    labelled.display->label = u"deploy app"_qs;
    TavrineItem both = entry(u"Deploy App"_qs);
    both.aliases = {u"deploy app"_qs};
    const std::vector<TavrineItem> items{bug,           entry(u" Deploy App "_qs), aliased, labelled, both,
                                         entry(u"r"_qs)};

    using namespace SearchCandidateStages;
    const auto exact = addExactCandidates;
    // Case and the separator inside a bug ID do not matter: "abc 123" and "ABC123" both lead to
    // the entry that holds "ABC-123".
    EXPECT_EQ(stageScores(items, u"abc 123"_qs, exact).value(u"Login fails"_qs), bugIDCredit);
    EXPECT_EQ(stageScores(items, u"ABC123"_qs, exact).value(u"Login fails"_qs), bugIDCredit);
    // The query has to equal the whole name, alias or display label, ignoring case and outer
    // spaces. A label earns the alias credit, not the name credit.
    const QHash<QString, double> scores = stageScores(items, u"Deploy App"_qs, exact);
    EXPECT_EQ(scores.value(u" Deploy App "_qs), nameCredit);
    EXPECT_EQ(scores.value(u"List containers"_qs), aliasCredit);
    EXPECT_EQ(scores.value(u"Labelled"_qs), aliasCredit);
    // A name and an alias both: the credits add up to the cap.
    EXPECT_LT(SearchCandidate::maximumScore, nameCredit + aliasCredit);
    EXPECT_EQ(scores.value(u"Deploy App"_qs), SearchCandidate::maximumScore);
    // Four of the six entries are credited: the two named Deploy App, the one with the alias and
    // the one with the label. The bug and "r" get no candidate at all, not even one with score 0.
    EXPECT_EQ(scores.size(), 4);
    // One-character words are not looked up.
    EXPECT_TRUE(stageScores(items, u"r"_qs, exact).isEmpty());
}

TEST(CandidateStagesTest, TokenStageCreditsPostingsPrefixesAndCoverage) {
    using namespace SearchCandidateStages;
    // The expected sums use the index weight of a note's description, so the entries below have to
    // carry their words in the description. The same words in a name would weigh differently and
    // reach the cap.
    const double description = weightsOf(EntryText::Kind::description, TavrineItemType::note).index;
    TavrineItem both = entry(u"Both"_qs);
    both.description = u"gamma delta"_qs;
    TavrineItem one = entry(u"One"_qs);
    one.description = u"gamma"_qs;
    TavrineItem longer = entry(u"Longer"_qs);
    longer.description = u"gammaray"_qs;
    const std::vector<TavrineItem> items{both, one, longer};
    const auto token = SearchCandidateStages::addTokenCandidates;

    // The token itself at its field's weight, as its own prefix at a share of it, and a credit for
    // covering the query.
    const QHash<QString, double> single = stageScores(items, u"gamma"_qs, token);
    EXPECT_DOUBLE_EQ(single.value(u"One"_qs),
                     description + prefixFactor * description + coverageCreditPerToken);
    // "gammaray" is not the token "gamma", so the full weight is missing and only the prefix share
    // is left. The coverage credit is still paid, which shows that a prefix hit counts as covering
    // its token.
    EXPECT_DOUBLE_EQ(single.value(u"Longer"_qs), prefixFactor * description + coverageCreditPerToken);
    // Two tokens: only entries hit by both are credited for covering them; credits saturate at the cap.
    const QHash<QString, double> pair = stageScores(items, u"gamma delta"_qs, token);
    EXPECT_DOUBLE_EQ(pair.value(u"Both"_qs), SearchCandidate::maximumScore);
    // This entry is hit by one token of two, so it gets the same sum as for the query "gamma" less
    // the coverage credit.
    EXPECT_DOUBLE_EQ(pair.value(u"One"_qs), description + prefixFactor * description);
    // A name token saturates on its own.
    EXPECT_DOUBLE_EQ(stageScores({entry(u"Deploy"_qs)}, u"deploy"_qs, token).value(u"Deploy"_qs),
                     SearchCandidate::maximumScore);
}

// N-grams are the runs of three and four characters, so six letters give 4 + 3 = 7. The share of
// 45 percent is rounded up: 0.45 * 7 = 3.15, so 3 hits are too few and 4 suffice.
TEST(CandidateStagesTest, NgramStageNeedsFortyFivePercentOfTheQueryNgrams) {
    // "zyxwvu" has 7 n-grams; 4 of them are needed.
    TavrineItem five = entry(u"Five"_qs);
    five.description = u"zyxwvq"_qs; // zyx yxw xwv zyxw yxwv
    TavrineItem three = entry(u"Three"_qs);
    three.description = u"zyxwab"_qs; // zyx yxw zyxw
    TavrineItem all = entry(u"All"_qs);
    all.description = u"zyxwvu"_qs;
    const QHash<QString, double> scores =
        stageScores({five, three, all}, u"zyxwvu"_qs, SearchCandidateStages::addNgramCandidates);
    // The credit is a base of 70 plus 120 times the share of the query's n-grams that the entry
    // holds: 5 of 7 gives about 155.7, and all 7 give 190.
    EXPECT_DOUBLE_EQ(scores.value(u"Five"_qs), 70 + 120.0 * 5 / 7);
    EXPECT_DOUBLE_EQ(scores.value(u"All"_qs), 190);
    EXPECT_FALSE(scores.contains(u"Three"_qs));
    // A query of three letters gets nothing from this stage, even from an entry that holds those
    // letters in a row.
    EXPECT_TRUE(stageScores({all}, u"zyx"_qs, SearchCandidateStages::addNgramCandidates).isEmpty());
}

// Queries of a few to over sixty n-grams, each word adding five: an entry holding every word holds every
// n-gram, and one holding the later half holds as many as its own words share with the query, whatever
// the number of n-grams the stage keeps track of per entry.
TEST(CandidateStagesTest, NgramStageCountsEveryNgramOfLongQueries) {
    QStringList words;
    for (int k = 0; k < 16; ++k) {
        QString word;
        // The step between letters grows by one after every five words: k = 0 gives "abcde" and k
        // = 5 gives "zbdfh". With a step of one throughout, the sixth word would be "zabcd" and
        // share abc, bcd and abcd with the first, which would spoil the count of five new n-grams
        // per word.
        for (int j = 0; j < 5; ++j)
            word += QChar(u'a' + (k * 5 + j * (1 + k / 5)) % 26);
        words.append(word);
    }
    for (qsizetype n = 1; n <= words.size(); ++n) {
        const QString query = words.first(n).join(u' ');
        // For an odd n the later half takes the extra word: n = 5 gives the words 2 to 4, and n =
        // 1 gives the whole query, so both entries then hold every n-gram.
        const QString laterHalf = words.mid(n / 2, n - n / 2).join(u' ');
        // The divisor is taken from the index's own n-gram list rather than worked out from the
        // word count, so the expected credit follows whatever that function yields for a long
        // query.
        const auto count = static_cast<double>(NativeSearchIndex::ngramsFor(query).size());
        qsizetype held = 0;
        // Only n-grams that are also in the query's list are counted, because the stage looks up
        // the query's n-grams and not those of the entry.
        for (const QString& ngram : NativeSearchIndex::ngramsFor(laterHalf))
            held += NativeSearchIndex::ngramsFor(query).contains(ngram) ? 1 : 0;
        SCOPED_TRACE(query.toStdString() + ": " + std::to_string(int(count)) + " n-grams");
        // The names are two characters long and contain a digit, so they add no n-gram of the
        // query and the hits come from the descriptions alone.
        TavrineItem all = entry(u"A1"_qs);
        all.description = query;
        TavrineItem half = entry(u"H1"_qs);
        half.description = laterHalf;
        const QHash<QString, double> scores =
            stageScores({all, half}, query, SearchCandidateStages::addNgramCandidates);
        EXPECT_DOUBLE_EQ(scores.value(u"A1"_qs),
                         SearchCandidateStages::ngramBaseCredit + SearchCandidateStages::ngramShareCredit);
        // The hit count has to reach the rounded-up share before any credit is given. With two
        // words the later half holds 5 of 10 n-grams, and 0.45 * 10 = 4.5 rounds up to 5, so it
        // just gets in.
        if (double(held) >= std::ceil(SearchCandidateStages::ngramShare * count))
            EXPECT_DOUBLE_EQ(scores.value(u"H1"_qs),
                             SearchCandidateStages::ngramBaseCredit +
                                 SearchCandidateStages::ngramShareCredit * double(held) / count);
        else
            EXPECT_FALSE(scores.contains(u"H1"_qs));
    }
}

TEST(CandidateStagesTest, StagesCreditOnlyAllowedEntries) {
    TavrineItem tagged = entry(u"Deploy tagged"_qs);
    tagged.tags = {u"ops"_qs};
    const std::vector<TavrineItem> items{tagged, entry(u"Deploy plain"_qs)};
    const NativeSearchIndex index(items, QueryNormalizer());
    const SearchQueryPlan plan = planFor(u"@ops deploy"_qs);
    SearchCandidateSet candidates;
    // The three stages add to one set and are given the same allowed slots. Both names contain
    // "deploy", so a stage that ignored the allowed set would bring in the untagged entry and
    // raise the size to 2.
    SearchCandidateStages::addExactCandidates(candidates, index, plan, index.itemIDs(plan.filters));
    SearchCandidateStages::addTokenCandidates(candidates, index, plan, index.itemIDs(plan.filters));
    SearchCandidateStages::addNgramCandidates(candidates, index, plan, index.itemIDs(plan.filters));
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(index.item(candidates.entries().front().slot)->name, u"Deploy tagged"_qs);
}

// Crediting only the entries a search keeps gives each of them the credits, sources and place that
// crediting every entry gives, and counts the others up to the cap.
TEST(CandidateStagesTest, KeptCandidatesAreCreditedAsInTheFullStages) {
    const QStringList descriptions{u"co"_qs,        u"code review"_qs, u"cobalt code"_qs, u"co co-op"_qs,
                                   u"deco code"_qs, u"cobweb"_qs,      u"colour"_qs,      u"codec codes"_qs};
    std::vector<TavrineItem> items;
    for (qsizetype i = 0; i < descriptions.size(); ++i) {
        TavrineItem item = entry(u"Entry "_qs + QString::number(i));
        item.description = descriptions[i];
        items.push_back(item);
    }
    // This entry has the query word "co" as its name, so name hits are compared as well as
    // description hits.
    items.push_back(entry(u"co"_qs));
    const NativeSearchIndex index(items, QueryNormalizer());
    const ItemSlotSet allowed = index.itemIDs({});
    // Every second slot is kept whatever its text, so entries that the stages do credit are sure
    // to be among those left out for some queries.
    ItemSlotSet everyOther;
    for (ItemSlot slot = 0; slot < index.slotCount(); slot += 2)
        everyOther.insert(slot);

    for (const QString& query : {u"co"_qs, u"cod"_qs, u"co re"_qs, u"codecs"_qs, u"cobalt code"_qs}) {
        const SearchQueryPlan plan = planFor(query);
        SearchCandidateSet full;
        SearchCandidateStages::addTokenCandidates(full, index, plan, allowed);
        SearchCandidateStages::addNgramCandidates(full, index, plan, allowed);
        // The result may hold no set. In that case all allowed entries are kept below, nothing is
        // dropped and the credited set has to equal the full one.
        const std::optional<ItemSlotSet> coverable = SearchCandidateStages::coverableEntries(index, plan);
        for (const ItemSlotSet& kept : {coverable.value_or(allowed), everyOther}) {
            for (const std::size_t cap : {std::size_t{1}, std::size_t{8}}) {
                SCOPED_TRACE(query.toStdString() + " cap " + std::to_string(cap));
                // One keeper serves both stages and has to be made anew for each cap. An entry
                // dropped by the token stage and again by the n-gram stage must count once, since
                // the full set it is compared with holds each entry once.
                SearchCandidateStages::KeptCandidates keeping(kept, cap);
                SearchCandidateSet credited;
                SearchCandidateStages::addKeptTokenCandidates(credited, index, plan, allowed, keeping);
                SearchCandidateStages::creditKeptNgramHits(
                    credited, SearchCandidateStages::ngramHits(index, plan, allowed), keeping);
                // The expected list keeps the order of the full set, so the comparison below fails
                // on a changed order as well as on a changed score or source.
                std::vector<SearchCandidateSet::Entry> expected;
                for (const SearchCandidateSet::Entry& candidate : full.entries())
                    if (kept.contains(candidate.slot))
                        expected.push_back(candidate);
                EXPECT_EQ(credited.entries(), expected);
                // The dropped count stops at the cap: if the full set held 6 candidates and 4 of
                // them were kept, a cap of 1 would give 1 and a cap of 8 would give 2.
                EXPECT_EQ(keeping.droppedCount(), std::min(cap, full.size() - expected.size()));
            }
        }
    }
}

class RankedSearchTest : public StoreTest {};

TEST_F(RankedSearchTest, TheCacheKeyIsTheTrimmedLowerCasedQueryAndTheEffectiveLimit) {
    // Each query below has to find something, because an empty answer is not cached and would
    // leave the counts unchanged.
    store->replaceAll({entry(u"Deploy app"_qs), entry(u"Deploy docs"_qs)});
    store->search(u"Deploy"_qs);
    store->search(u"  deploy \n"_qs);
    EXPECT_EQ(SearchStoreProbe::cachedListCount(*store), 1u);
    store->search(u"deploy x"_qs);
    EXPECT_EQ(SearchStoreProbe::cachedListCount(*store), 2u);
    // Limits below one count as one, so 0, -3 and 1 share a single key. It is the third, beside
    // "deploy" and "deploy x" at the default limit.
    store->search(u"deploy"_qs, 0);
    store->search(u"deploy"_qs, -3);
    store->search(u"deploy"_qs, 1);
    EXPECT_EQ(SearchStoreProbe::cachedListCount(*store), 3u);
}

TEST_F(RankedSearchTest, EmptyAnswersAreNotCached) {
    TavrineItem tagged = entry(u"Deploy app"_qs);
    tagged.tags = {u"ops"_qs};
    store->replaceAll({tagged});
    // Three ways to an empty answer are tried: a filter no entry passes with text after it, that
    // filter alone, and text that matches nothing.
    EXPECT_TRUE(store->search(u"@nothing deploy"_qs).empty());
    EXPECT_TRUE(store->search(u"@nothing"_qs).empty());
    EXPECT_TRUE(store->search(u"zzzz"_qs).empty());
    EXPECT_EQ(SearchStoreProbe::cachedListCount(*store), 0u);
}

TEST_F(RankedSearchTest, FilterOnlyAndEmptyQueriesListByUsageThenName) {
    TavrineItem zulu = entry(u"Zulu"_qs);
    zulu.tags = {u"git"_qs};
    zulu.description = u"Last by name"_qs;
    TavrineItem alpha = entry(u"alpha"_qs);
    alpha.tags = {u"Git"_qs, u"ops"_qs};
    TavrineItem beta = entry(u"Beta"_qs);
    beta.topics = {u"Git"_qs};
    TavrineItem other = entry(u"Other"_qs);
    store->replaceAll({zulu, alpha, beta, other});

    // The filter ignores case and reads topics as well as tags: "Git" as a tag of alpha and as a
    // topic of Beta both pass @git. No entry has been copied yet, so the names alone decide the
    // order.
    const std::vector<SearchResult> byName = store->search(u"@git"_qs);
    EXPECT_EQ(names(byName), (QStringList{u"alpha"_qs, u"Beta"_qs, u"Zulu"_qs}));
    for (const SearchResult& result : byName)
        EXPECT_TRUE(result.matches.empty());
    // Without matches to quote, the matched text is the description, or the name where there is no
    // description.
    EXPECT_EQ(byName.back().matchedText, u"Last by name"_qs);
    EXPECT_EQ(byName.front().matchedText, u"alpha"_qs);
    // All filters have to hold at once; Zulu and Beta have no "ops" and drop out.
    EXPECT_EQ(names(store->search(u"@git @ops"_qs)), QStringList{u"alpha"_qs});

    // One copy is enough to lift Zulu from last to first, since usage is compared before the name.
    store->recordCopy(zulu.id);
    EXPECT_EQ(names(store->search(u"@git"_qs)), (QStringList{u"Zulu"_qs, u"alpha"_qs, u"Beta"_qs}));
    EXPECT_EQ(names(store->search(QString())),
              (QStringList{u"Zulu"_qs, u"alpha"_qs, u"Beta"_qs, u"Other"_qs}));
    // A query of spaces counts as empty, and the limit cuts the list after it has been ordered, so
    // the copied entry stays in.
    EXPECT_EQ(names(store->search(u"   "_qs, 2)), (QStringList{u"Zulu"_qs, u"alpha"_qs}));
}

TEST_F(RankedSearchTest, ABugIDHitIsExactAndFirst) {
    TavrineItem bug = entry(u"Login fails"_qs, QString(), TavrineItemType::bug);
    bug.bugID = u"ABC-123"_qs;
    TavrineItem mention = entry(u"Notes on abc"_qs);
    mention.description = u"abc 123 abc-124"_qs;
    store->replaceAll({mention, bug});
    const std::vector<RankedSearchCandidate> ranked =
        SearchStoreProbe::rankedSearch(*store, u"abc-123"_qs, 20);
    ASSERT_FALSE(ranked.empty());
    EXPECT_EQ(ranked.front().result.item.name, u"Login fails"_qs);
    EXPECT_DOUBLE_EQ(ranked.front().candidate.score, 500);
    EXPECT_TRUE(ranked.front().candidate.sources.contains(CandidateSource::exact));
    // An exact candidate keeps the fuzzy rescue from running, so no result may carry its source.
    for (const RankedSearchCandidate& candidate : ranked)
        EXPECT_FALSE(candidate.candidate.sources.contains(CandidateSource::fuzzy));
}

TEST_F(RankedSearchTest, EqualScoresOrderByNameIgnoringCaseThenByID) {
    TavrineItem beta = withID(entry(u"Beta"_qs), u"1"_qs);
    TavrineItem alpha = withID(entry(u"alpha"_qs), u"2"_qs);
    TavrineItem upper = withID(entry(u"Deploy"_qs), u"4"_qs);
    TavrineItem lower = withID(entry(u"deploy"_qs), u"3"_qs);
    // The query word is in the shared description and in none of the names, so all four score
    // alike and only the tie rules decide.
    for (TavrineItem* item : {&beta, &alpha, &upper, &lower})
        item->description = u"shared words"_qs;
    store->replaceAll({beta, alpha, upper, lower});
    const std::vector<SearchResult> results = store->search(u"shared"_qs);
    ASSERT_EQ(results.size(), 4u);
    for (const SearchResult& result : results)
        EXPECT_DOUBLE_EQ(result.score, results.front().score);
    QStringList ids;
    for (const SearchResult& result : results)
        ids.append(result.id);
    // alpha comes before Beta although its ID is higher. "Deploy" and "deploy" are equal when case
    // is ignored, so there the ID decides and 3 precedes 4.
    EXPECT_EQ(ids, (QStringList{u"2"_qs, u"1"_qs, u"3"_qs, u"4"_qs}));
}

// Names are compared by keys kept in the index; the C locale has none that ignore case.
TEST_F(RankedSearchTest, NamesOrderIgnoringCaseInTheCLocaleToo) {
    // The default locale is changed before the store is filled, so that both the filling and the
    // search run under the C locale.
    QLocale::setDefault(QLocale::c());
    store->replaceAll({entry(u"Zulu"_qs), entry(u"Beta"_qs), entry(u"alpha"_qs)});
    EXPECT_EQ(names(store->search(QString())), (QStringList{u"alpha"_qs, u"Beta"_qs, u"Zulu"_qs}));
    // The default locale belongs to the whole process, so later tests would inherit the C locale
    // without this line. A failed EXPECT does not leave the test, so the line is still reached.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST_F(RankedSearchTest, AnEntryWithoutMatchesIsNoResultButIsListedForTheEmptyQuery) {
    TavrineItem item = entry(u"Rollout"_qs, u"/library/a.md"_qs);
    item.description = u"kubernetes"_qs;
    store->replaceAll({item});
    item.description = u"helm"_qs;
    store->upsert(item); // same ID: its old postings still lead to it
    const std::vector<RankedSearchCandidate> ranked =
        SearchStoreProbe::rankedSearch(*store, u"kubernetes"_qs, 20);
    // A candidate reached through an old posting is ranked against the entry's present text, where
    // "kubernetes" no longer occurs, and so it is dropped.
    EXPECT_TRUE(ranked.empty());
    EXPECT_EQ(names(store->search(QString())), QStringList{u"Rollout"_qs});
}

TEST_F(RankedSearchTest, ResultsAreBestFirstWithoutRepeats) {
    std::vector<TavrineItem> items;
    for (const char16_t* name : {u"Deploy app", u"Deploy docs", u"App deploy script", u"Undeployable"}) {
        items.push_back(entry(QString::fromUtf16(name)));
        // The word is in the name and twice in the description, so an entry can be reached in
        // several ways and still has to appear once.
        items.back().description = u"deploy deploy"_qs;
    }
    store->replaceAll(items);
    const std::vector<SearchResult> results = store->search(u"deploy app"_qs);
    // With fewer than two results the order check in the loop would compare nothing and pass.
    ASSERT_GE(results.size(), 2u);
    EXPECT_EQ(results.front().item.name, u"Deploy app"_qs);
    QSet<QString> ids;
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_FALSE(ids.contains(results[i].id));
        ids.insert(results[i].id);
        if (i > 0) {
            EXPECT_GE(results[i - 1].score, results[i].score);
        }
    }
}

} // namespace
} // namespace tavrine::testing
