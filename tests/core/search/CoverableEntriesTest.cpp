// The index's narrowing of a search to the entries that can cover enough query tokens: it may keep
// entries the ranking then turns down, but never drops one the ranking accepts.
#include "core/search/QueryNormalizer.h"
#include "core/search/private/CharacterDistance.h"
#include "core/search/private/MatchBounds.h"
#include "core/search/private/NativeSearchIndex.h"
#include "core/search/private/SearchCandidateStages.h"
#include "core/search/private/SearchRanker.h"
#include "core/search/private/SearchTokenizer.h"
#include "core/text/FoldedSearch.h"
#include "core/text/Text.h"

#include "QtPrinters.h"
#include "SearchTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace tavrine {
namespace {

// Words, joiners, case, accents precomposed and combining, "ß", letters that fold together across
// scripts, and characters that stand outside words yet fold or attach to letters.
const QStringList queryPieces{u"deploy"_qs, u"depl"_qs,   u"oy"_qs,      u"DEP"_qs,    u"ing"_qs,
                              u"s"_qs,      u"-"_qs,      u"_"_qs,       u" "_qs,      u"."_qs,
                              u"caf"_qs,    u"\u00e9"_qs, u"e\u0301"_qs, u"\u00df"_qs, u"ss"_qs,
                              u"\u212a"_qs, u"k"_qs,      u"\u0600"_qs,  u"\u00bd"_qs, u"x"_qs,
                              u"app"_qs,    u"\u0130"_qs, u"\u2460"_qs,  u"1"_qs};

QString randomText(std::mt19937& random, int maxPieces) {
    return testing::randomText(queryPieces, random, 1, maxPieces);
}

// Ranks the entries in full for each query and requires that those accepted with a match are in
// the coverable set. The reverse is not checked, since keeping too many entries costs only time.
TEST(CoverableEntriesTest, NeverDropsAnEntryTheRankingAccepts) {
    std::mt19937 random(7);
    std::vector<TavrineItem> items;
    for (int i = 0; i < 300; ++i) {
        TavrineItem item = testing::entry(randomText(random, 4));
        item.description = randomText(random, 10);
        if (i % 3 == 0)
            item.aliases = {randomText(random, 3)};
        if (i % 4 == 0)
            item.tags = {randomText(random, 2)};
        items.push_back(item);
    }
    const NativeSearchIndex index(items, QueryNormalizer());
    int accepted = 0;
    int narrowed = 0;
    // Odd rounds join two random texts with a space, so queries of several tokens are tried as
    // well as single pieces.
    for (int round = 0; round < 300; ++round) {
        const QString query =
            randomText(random, 3) + (round % 2 ? u" "_qs + randomText(random, 2) : QString());
        const SearchQueryPlan plan = SearchRanker::plan(QueryNormalizer().parse(query));
        // An empty optional means that the index could not narrow this query, so no entry counts
        // as dropped.
        const std::optional<ItemSlotSet> coverable = SearchCandidateStages::coverableEntries(index, plan);
        if (coverable)
            ++narrowed;
        for (const TavrineItem& item : items) {
            const auto ranked = SearchRanker::rank(item, plan, 0, 0);
            // An entry accepted without any match says nothing about token coverage, so it is left
            // out.
            if (!ranked || ranked->matches.empty())
                continue;
            ++accepted;
            EXPECT_TRUE(!coverable || coverable->contains(*index.slot(item.id)))
                << "query '" << query.toStdString() << "' entry '" << item.name.toString().toStdString()
                << "' / '" << item.description.toString().toStdString() << "'";
        }
    }
    // An index that never narrowed, or queries that matched nothing, would pass the loop without
    // testing it. These minimums rule that out.
    EXPECT_GT(accepted, 1000);
    EXPECT_GT(narrowed, 200);
}

// The ranking may judge candidates in order of their bound and stop early only because no entry
// ever scores above it.
TEST(CoverableEntriesTest, NoEntryScoresAboveItsBound) {
    std::mt19937 random(11);
    std::vector<TavrineItem> items;
    for (int i = 0; i < 200; ++i) {
        // Bugs, commands and notes recur in a cycle of five, so that fields belonging to one type
        // take part in the bounds too. Among the bugs, entries 0, 10, 20 and so on share the fixed
        // ID, and entries 5, 15 and so on get random text.
        TavrineItem item = testing::entry(randomText(random, 4));
        item.type = i % 5 == 0 ? TavrineItemType::bug
                               : (i % 5 == 1 ? TavrineItemType::command : TavrineItemType::note);
        item.description = randomText(random, 8);
        item.notes = randomText(random, 8);
        if (i % 5 == 0)
            item.bugID = i % 10 == 0 ? u"ABC-12"_qs : randomText(random, 2);
        if (i % 5 == 1)
            item.commands = {{u"v"_qs, randomText(random, 2), randomText(random, 4), randomText(random, 2)}};
        if (i % 3 == 0)
            item.aliases = {randomText(random, 2)};
        if (i % 4 == 0)
            item.topics = {randomText(random, 2), randomText(random, 1)};
        items.push_back(item);
    }
    const NativeSearchIndex index(items, QueryNormalizer());
    int judged = 0;
    for (int round = 0; round < 200; ++round) {
        QString query = randomText(random, 3);
        if (round % 3 == 1)
            query += u" "_qs + randomText(random, 2);
        // Spells the fixed bug ID in another case with a space for the hyphen. The choices below
        // come later and may replace it: round 7 has 7 % 5 == 2 and ends up with an entry's name
        // instead.
        if (round % 7 == 0)
            query = u"abc 12"_qs;
        // The query equals some entry's name, alias or topic, as typed in another case.
        const TavrineItem& named = items[static_cast<size_t>(round)];
        if (round % 5 == 2)
            query = named.name.toString().toUpper();
        // The leading space makes the typed query differ from the alias by more than its words, as
        // a hasty user might type it.
        if (round % 5 == 3 && !named.aliases.isEmpty())
            query = u" "_qs + named.aliases.front();
        if (round % 5 == 4 && !named.topics.isEmpty())
            query = named.topics.front();
        const SearchQueryPlan plan = SearchRanker::plan(QueryNormalizer().parse(query));
        // A query that normalizes to no text has nothing to bound.
        if (plan.rawText.isEmpty())
            continue;
        const MatchBounds bounds(index, plan);
        SearchRanker::ItemRanker ranker(plan);
        MatchBounds::EntryFields fields;
        for (const TavrineItem& item : items) {
            const ItemSlot slot = *index.slot(item.id);
            // The same 120 and 40 go to judge and to both bounds; with different values the
            // comparison would say nothing.
            const auto verdict = ranker.judge(item, 120, 40, !index.foldUnsureIDs().contains(slot));
            // Only entries that the ranking accepts and for which the index yields fields can be
            // compared; bound reads the fields filled in here.
            if (!verdict || !bounds.fieldsOf(slot, fields))
                continue;
            ++judged;
            const double fromIndex = ranker.bound(&item, fields, 120, 40, false);
            const double fromTexts = ranker.bound(&item, fields, 120, 40, true);
            // The two checks form a chain: the bound from the index is at least the one that also
            // looks at the texts, which is at least the score, give or take the tolerance.
            // Stopping early on either bound therefore loses no better entry.
            EXPECT_GE(fromIndex, fromTexts);
            EXPECT_GE(fromTexts + SearchRanker::ItemRanker::scoreTolerance, verdict->score)
                << "query '" << query.toStdString() << "' entry '" << item.name.toString().toStdString()
                << "'";
        }
    }
    EXPECT_GT(judged, 1000);
}

// The cheap look at a word's characters may only turn away words beyond the edit allowance.
TEST(CoverableEntriesTest, CharacterMasksNeverTurnAwayANearWord) {
    const QStringList letters = {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs,      u"E"_qs,       u"-"_qs,
                                 u"_"_qs, u"1"_qs, u"."_qs, u"\u00e9"_qs, u"e\u0301"_qs, u"k"_qs};
    std::mt19937 random(5);
    std::uniform_int_distribution<qsizetype> pick(0, letters.size() - 1);
    int near = 0;
    int turnedAway = 0;
    for (int round = 0; round < 20000; ++round) {
        // The token is lower-cased and composed before the edits, and the word again after them,
        // so that case or a combining accent is not mistaken for a further edit.
        const QString token = text::nfc(text::lower(testing::randomText(letters, random, 4, 8)));
        QString word = token;
        // Makes 0 to 3 edits, the kind following from the countdown: three edits are a removal (3
        // % 3 is 0), a replacement (2) and an insertion (1). An emptied word stops the loop, since
        // there is no position left to draw.
        for (int edits = round % 4; edits > 0 && !word.isEmpty(); --edits) {
            const auto at = std::uniform_int_distribution<qsizetype>(0, word.size() - 1)(random);
            switch (edits % 3) {
            case 0:
                word.remove(at, 1);
                break;
            case 1:
                word.insert(at, letters[pick(random)]);
                break;
            default:
                word.replace(at, 1, letters[pick(random)]);
                break;
            }
        }
        word = text::nfc(text::lower(word));
        const NearWord prepared(token);
        const bool admitted = prepared.mayBeNear(characterMask(word));
        // Only one direction is an error: a near word must be admitted, while a distant word may
        // be admitted and is then simply not counted.
        if (prepared.isNear(word)) {
            ++near;
            EXPECT_TRUE(admitted) << token.toStdString() << " / " << word.toStdString();
        } else if (!admitted) {
            ++turnedAway;
        }
    }
    EXPECT_GT(near, 2000);
    // A mask that admitted all words would never fail above, so it must also prove useful by
    // refusing some.
    EXPECT_GT(turnedAway, 200);
}

TEST(CoverableEntriesTest, ShortTokensNarrowToTheirWordsAndLongOnesReachInsideAndNearWords) {
    const std::vector<TavrineItem> items{testing::entry(u"Deploy app"_qs), testing::entry(u"redeployment"_qs),
                                         testing::entry(u"deplyo"_qs), testing::entry(u"dep"_qs),
                                         testing::entry(u"unrelated"_qs)};
    const NativeSearchIndex index(items, QueryNormalizer());
    // Lists the kept entries in the order of items. The marker "(everything)" tells a query that
    // was not narrowed from one narrowed to no entries.
    const auto namesOf = [&](const QString& query) {
        const auto coverable = SearchCandidateStages::coverableEntries(
            index, SearchRanker::plan(QueryNormalizer().parse(query)));
        QStringList names;
        if (!coverable)
            return QStringList{u"(everything)"_qs};
        for (const TavrineItem& item : items)
            if (coverable->contains(*index.slot(item.id)))
                names.append(item.name);
        return names;
    };
    // "dep" matches only the word itself; the phrase alone covers no token.
    EXPECT_EQ(namesOf(u"dep"_qs), QStringList{u"dep"_qs});
    // "redeployment" holds the token inside a longer word and "deplyo" is two edits away, so both
    // stay beside the exact word; "dep" is too far off.
    EXPECT_EQ(namesOf(u"deploy"_qs), (QStringList{u"Deploy app"_qs, u"redeployment"_qs, u"deplyo"_qs}));
    // Covering one of the two tokens is enough to be kept here: "redeployment" and "deplyo" have
    // nothing for "app".
    EXPECT_EQ(namesOf(u"deploy app"_qs), (QStringList{u"Deploy app"_qs, u"redeployment"_qs, u"deplyo"_qs}));
    EXPECT_EQ(namesOf(QString()), QStringList{u"(everything)"_qs});
}

// A bound places the phrase where its folded words stand, while the phrase bonus looks for the
// lower-cased, composed query text: that is only sound if folding ignores lower-casing and composing.
TEST(CoverableEntriesTest, FoldingIgnoresLowerCasingAndComposing) {
    // Differences are collected and reported once at the end, as a failure per code point could
    // flood the output.
    std::vector<char32_t> differing;
    for (char32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
        // Surrogates are not characters by themselves, so they are skipped.
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
            continue;
        const QString character = QString::fromUcs4(&codePoint, 1);
        // For "É" this compares the fold of "é" with the fold of "É" itself; the two must be the
        // same text.
        if (text::foldForSearch(text::nfc(text::lower(character))) != text::foldForSearch(character))
            differing.push_back(codePoint);
    }
    EXPECT_TRUE(differing.empty()) << differing.size() << " code points, the first U+" << std::hex
                                   << (differing.empty() ? 0u : unsigned(differing.front()));
}

TEST(CoverableEntriesTest, TextsWhereFoldingLeavesLettersOutsideWords) {
    const struct {
        const char16_t* text;
        bool within;
    } rows[] = {
        {u"plain ascii, with-joiners_", true},
        {u"caf\u00e9 na\u00efve Stra\u00dfe", true},
        {u"e\u0301 combining", true},
        {u"\u00bd and \u2460", true},
        // A prepended mark starts a cluster that holds a letter.
        {u"\u0600abc", false},
        // An accent standing alone attaches to the space before it.
        {u"a \u0301b", true},
    };
    // False is expected only for the prepended mark. The accents, the "ß" and the characters that
    // fold to digits must all still answer true, or the check would reject ordinary texts.
    for (const auto& row : rows)
        EXPECT_EQ(SearchTokenizer::foldsWithinTokens(QString::fromUtf16(row.text)), row.within)
            << QString::fromUtf16(row.text).toStdString();
}

} // namespace
} // namespace tavrine
