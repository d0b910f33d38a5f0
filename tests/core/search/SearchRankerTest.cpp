/*
 * Checks how one entry is ranked in memory, from the query plan through the match of a single
 * field to the excerpt with its highlights. Queries become plans through planFor, and a plan goes
 * either to fieldMatch with one text or to rank with a whole entry. Two tests compare the ranker
 * with a plain reading of the same rule, matchesFilters and strongestMatchPerField, over random
 * entries from fixed seeds, so a failing run repeats. Working ranges hold begin and end, while the
 * ranges in a match hold location and length, both in UTF-16 units.
 */
#include "core/search/private/SearchRanker.h"
#include "core/search/QueryNormalizer.h"
#include "core/search/private/NativeSearchIndex.h"
#include "core/search/private/RankingWeights.h"

#include "QtPrinters.h"
#include "SearchTestSupport.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <limits>
#include <random>

using namespace tavrine;
namespace weights = tavrine::RankingWeights;

namespace {

using tavrine::testing::planFor;

QString lowerKey(const QString& text) {
    return text::nfc(text::lower(text));
}

QStringList tokenTexts(const SearchQueryPlan& plan) {
    QStringList texts;
    for (const SearchQueryPlan::Token& token : plan.tokens)
        texts.append(token.text);
    return texts;
}

TEST(QueryPlanTest, DropsShortWordsWhenALongerOneExistsAndCollectsBugKeys) {
    const SearchQueryPlan plan = planFor(u"Fix ABC-12 in login"_qs);
    EXPECT_EQ(plan.rawText, u"Fix ABC-12 in login"_qs);
    EXPECT_EQ(plan.lowerText, u"fix abc-12 in login"_qs);
    EXPECT_EQ(tokenTexts(plan), (QStringList{u"fix"_qs, u"abc-12"_qs, u"login"_qs}));
    // Bug keys are upper case without separators, one for each word and one for the whole text, in
    // sorted order. IN is among them although the token list above dropped that word.
    EXPECT_EQ(plan.bugIDVariants,
              (QStringList{u"ABC12"_qs, u"FIX"_qs, u"FIXABC12INLOGIN"_qs, u"IN"_qs, u"LOGIN"_qs}));
    // Variants of a long token keep only those of three or more characters.
    EXPECT_EQ(plan.tokens[1].variants, (QStringList{u"abc-12"_qs, u"abc12"_qs, u"abc"_qs}));
}

TEST(QueryPlanTest, EdgeQueries) {
    const SearchQueryPlan empty = planFor(QString());
    EXPECT_TRUE(empty.rawText.isEmpty());
    EXPECT_TRUE(empty.lowerText.isEmpty());
    EXPECT_TRUE(empty.tokens.empty());
    EXPECT_TRUE(empty.bugIDVariants.isEmpty());

    // Without a longer word the two-letter ones stay, but a single letter such as x does not
    // become a token. In the next query "deploy" is long enough to push out both "cd" and "to".
    EXPECT_EQ(tokenTexts(planFor(u"ls -la to x"_qs)), (QStringList{u"ls"_qs, u"la"_qs, u"to"_qs}));
    EXPECT_EQ(tokenTexts(planFor(u"cd to deploy"_qs)), QStringList{u"deploy"_qs});
    const SearchQueryPlan filtered = planFor(u"@Git @OPS  x"_qs);
    EXPECT_EQ(filtered.filters, (QStringList{u"git"_qs, u"ops"_qs}));
    // The text left beside the filters is kept even when it is too short to give a token, so a
    // plan can have raw text and an empty token list.
    EXPECT_EQ(filtered.rawText, u"x"_qs);
    EXPECT_TRUE(filtered.tokens.empty());
}

// The plain reading of filters: the entry carries every filter as a whole tag or topic, case and
// composition aside.
bool matchesFilters(const TavrineItem& item, const QStringList& filters) {
    QSet<QString> carried;
    for (const QString& tag : item.tags)
        carried.insert(lowerKey(tag));
    for (const QString& topic : item.topics)
        carried.insert(lowerKey(topic));
    // With no filters all_of is true, so an empty list accepts every entry.
    return std::all_of(filters.begin(), filters.end(),
                       [&](const QString& filter) { return carried.contains(lowerKey(filter)); });
}

// The ranker's filter check (on ASCII texts in place) and the index's filter map agree with the plain
// reading.
TEST(MatchesFiltersTest, RankerAndIndexAgreeWithThePlainReading) {
    // Three spellings of one word test case, "git" beside "GitHub" tests that a prefix does not
    // count as the whole tag, and the last two are the same word composed and decomposed.
    const QStringList values{u"Ops"_qs, u"ops"_qs,    u"OPS"_qs,           u"dev"_qs,
                             u"git"_qs, u"GitHub"_qs, u"\u00e9t\u00e9"_qs, u"E\u0301TE\u0301"_qs};
    std::mt19937 random(11);
    // Picks from none up to the given number of values, with repeats allowed, so entries and
    // filter lists can be empty or hold the same word twice.
    const auto some = [&](int most) {
        QStringList picked;
        for (int i = std::uniform_int_distribution<int>(0, most)(random); i > 0; --i)
            picked.append(values[std::uniform_int_distribution<qsizetype>(0, values.size() - 1)(random)]);
        return picked;
    };
    std::vector<TavrineItem> items;
    for (int i = 0; i < 60; ++i) {
        TavrineItem item = tavrine::testing::entry(u"entry"_qs);
        item.tags = some(3);
        item.topics = some(2);
        items.push_back(item);
    }
    const NativeSearchIndex index(items, QueryNormalizer());
    int carried = 0;
    for (int round = 0; round < 200; ++round) {
        const QStringList filters = some(2);
        // The filters are typed into a query, for example "@Ops @git". When none were picked the
        // query is empty, since joining would leave a lone "@".
        const SearchQueryPlan plan =
            planFor(filters.isEmpty() ? QString() : u"@"_qs + filters.join(u" @"_qs));
        const ItemSlotSet allowed = index.itemIDs(plan.filters);
        for (const TavrineItem& item : items) {
            // Judged by the filters in the plan rather than the picked ones, so all three readings
            // start from the same parsed list.
            const bool expected = matchesFilters(item, plan.filters);
            carried += expected ? 1 : 0;
            SCOPED_TRACE(
                (filters.join(u' ') + u" / "_qs + item.tags.join(u' ') + u" / "_qs + item.topics.join(u' '))
                    .toStdString());
            // These queries hold no text beside the filters, so whether rank returns a value
            // depends on the filters alone.
            EXPECT_EQ(SearchRanker::rank(item, plan, 0, 0).has_value(), expected);
            EXPECT_EQ(allowed.contains(*index.slot(item.id)), expected);
        }
    }
    // The rounds make 200 * 60 = 12000 pairs. Requiring more than 1000 accepted ones keeps the
    // test from passing on refusals alone.
    EXPECT_GT(carried, 1000);
}

// The indexes are positions in the plan's token list, and phrase tells whether the query text was
// found as a whole. When matches is false the last three members are not compared.
struct FieldCase {
    const char* name;
    const char16_t* query;
    const char16_t* text;
    bool matches;
    std::vector<qsizetype> indexes;
    bool phrase;
    std::vector<SearchTextRange> ranges;
};

// GoogleTest picks this overload up by argument-dependent lookup, so a failure shows the case's
// name instead of its raw bytes.
void PrintTo(const FieldCase& c, std::ostream* out) {
    *out << c.name;
}

class FieldMatchTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldMatchTest, FindsTokensByStage) {
    const FieldCase& c = GetParam();
    const auto match =
        SearchRanker::fieldMatch(SearchField::description, QString::fromUtf16(c.text), u"Description"_qs,
                                 1000, planFor(QString::fromUtf16(c.query)), false);
    // Has to stop the test on a difference, because the lines below read the match whenever there
    // is one.
    ASSERT_EQ(match.has_value(), c.matches);
    if (!match)
        return;
    EXPECT_EQ(match->matchedTokenIndexes, c.indexes);
    EXPECT_EQ(match->phraseMatched, c.phrase);
    EXPECT_EQ(match->match.ranges, c.ranges);
}

// "dep" is found as phrase text but counts no token, while the four letters of "depl" pass the
// substring stage. "deploying" reaches "deployment" through its variant "deploy", and the
// highlight covers the whole word, {2, 10}. In "deploy ment" the pieces {0, 6} and {6, 4} touch
// and become {0, 10}. The emoji takes two units, which puts "deploy" at 5.
INSTANTIATE_TEST_SUITE_P(
    Stages, FieldMatchTest,
    ::testing::Values(
        FieldCase{"phrase only, short token", u"dep", u"deploy now", true, {}, true, {{0, 3}}},
        FieldCase{"substring stage", u"depl", u"deploy now", true, {0}, true, {{0, 4}}},
        FieldCase{"variant prefix", u"deploying", u"a deployment", true, {0}, false, {{2, 10}}},
        FieldCase{"approximate", u"deplyo", u"x deploy", true, {0}, false, {{2, 6}}},
        FieldCase{"three letters never approximate", u"gti", u"git", false, {}, false, {}},
        FieldCase{"same word twice merges", u"push pushing", u"git push", true, {0, 1}, false, {{4, 4}}},
        FieldCase{"overlapping ranges merge", u"git-push push", u"git-push", true, {0, 1}, false, {{0, 8}}},
        FieldCase{"touching ranges merge", u"deploy ment", u"deployment", true, {0, 1}, false, {{0, 10}}},
        FieldCase{"utf16 offsets", u"deploy", u"x \U0001F600 deploy", true, {0}, true, {{5, 6}}},
        FieldCase{"diacritics in phrase", u"cafe", u"Caf\u00e9", true, {0}, true, {{0, 4}}},
        FieldCase{"blank field", u"deploy", u"  \n ", false, {}, false, {}},
        FieldCase{"nothing found", u"deploy", u"restart", false, {}, false, {}}),
    [](const ::testing::TestParamInfo<FieldCase>& row) {
        // GoogleTest accepts only letters, digits and underscores here, so "variant prefix"
        // becomes "variant_prefix". Names must still differ after the replacement. The cast is
        // needed because isalnum is undefined for negative char values.
        std::string name = row.param.name;
        for (char& ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// One query against texts of one weight, strongest first: the query text with every token as a word,
// the query text inside words, every token as a word, half the tokens.
TEST(FieldMatchTest, StrongerEvidenceScoresHigher) {
    const SearchQueryPlan plan = planFor(u"deploy server"_qs);
    const QStringList texts{u"Deploy server"_qs, u"redeploy servers"_qs, u"server: deploy"_qs,
                            u"deploy now"_qs};
    // Infinity lets the first text pass with any finite score; after that each score must be
    // strictly lower, so a tie between two kinds of evidence fails.
    double previous = std::numeric_limits<double>::infinity();
    for (const QString& text : texts) {
        const auto match = SearchRanker::fieldMatch(SearchField::name, text, u"Name"_qs, 1000, plan, false);
        ASSERT_TRUE(match) << text.toStdString();
        EXPECT_LT(match->score, previous) << text.toStdString();
        previous = match->score;
    }
}

TEST(FieldMatchTest, ScoresScaleWithTheWeightBesidesTheRanges) {
    const SearchQueryPlan plan = planFor(u"deploy"_qs);
    const auto light =
        SearchRanker::fieldMatch(SearchField::name, u"Deploy app"_qs, u"Name"_qs, 1000, plan, false);
    const auto heavy =
        SearchRanker::fieldMatch(SearchField::name, u"Deploy app"_qs, u"Name"_qs, 3000, plan, false);
    ASSERT_TRUE(light && heavy);
    ASSERT_EQ(light->match.ranges, (std::vector<SearchTextRange>{{0, 6}}));
    // The term for a range does not grow with the weight, so it is taken off both scores before
    // comparing them at 3000 / 1000 = 3. Taking it off once is right because the match has exactly
    // one range, checked just above.
    EXPECT_NEAR(heavy->score - weights::perRange, 3 * (light->score - weights::perRange), 1e-6);
    EXPECT_EQ(light->match.text, u"Deploy app"_qs);
    EXPECT_EQ(light->match.label, u"Name"_qs);
}

TEST(FieldMatchTest, ExactOverrideHighlightsTheWholeFieldAndCountsEveryToken) {
    const auto match = SearchRanker::fieldMatch(SearchField::bugID, u" ABC 123 "_qs, u"Bug ID"_qs, 40000,
                                                planFor(u"zzzz"_qs), true);
    ASSERT_TRUE(match);
    // "zzzz" does not occur in the field, yet the override credits token 0. The blanks around "ABC
    // 123" are cut before the range is set, which is why it is {0, 7}.
    EXPECT_EQ(match->matchedTokenIndexes, std::vector<qsizetype>{0});
    EXPECT_EQ(match->match.text, u"ABC 123"_qs);
    EXPECT_EQ(match->match.ranges, (std::vector<SearchTextRange>{{0, 7}}));
    // Scored as the token found as a word there, plus the override's term.
    const auto asWord = SearchRanker::fieldMatch(SearchField::bugID, u"zzzz"_qs, u"Bug ID"_qs, 40000,
                                                 planFor(u"zzzz"_qs), false);
    ASSERT_TRUE(asWord);
    // The plain match also earns the phrase term, which the override does not, so the scores
    // differ by the override's factor minus the phrase factor, both times 40000. Both matches have
    // one range, so that term cancels out.
    EXPECT_NEAR(match->score - asWord->score,
                weights::exactOverrideFactor * 40000 - weights::phraseFactor * 40000, 1e-6);

    // When a token matched on its own the override adds its term but changes nothing else.
    const SearchQueryPlan plan = planFor(u"abc-123"_qs);
    const auto found =
        SearchRanker::fieldMatch(SearchField::bugID, u"ABC 123"_qs, u"Bug ID"_qs, 40000, plan, true);
    const auto plain =
        SearchRanker::fieldMatch(SearchField::bugID, u"ABC 123"_qs, u"Bug ID"_qs, 40000, plan, false);
    ASSERT_TRUE(found && plain);
    // The token's own hit decides the highlight, which stays on "ABC" instead of growing to the
    // whole field as in the case above.
    EXPECT_EQ(found->match.ranges, (std::vector<SearchTextRange>{{0, 3}}));
    EXPECT_EQ(found->match.ranges, plain->match.ranges);
    EXPECT_NEAR(found->score - plain->score, weights::exactOverrideFactor * 40000, 1e-6);
}

TEST(DisplayTextTest, WindowAroundTheFirstRange) {
    const QString text = QString(1000, u'a');
    // The window opens 80 characters before the hit, at 420, so the range starts at 500 - 420 =
    // 80, plus 3 for the leading dots. The limit of 160 does not include the dots.
    const auto display = SearchRanker::displayTextAndRanges(text, {{500, 506}}, 160);
    EXPECT_EQ(display.text, u"..."_qs + QString(160, u'a') + u"..."_qs);
    EXPECT_EQ(display.ranges, (std::vector<SearchTextRange>{{83, 6}}));

    // Opening 80 characters before 10 would fall below zero, so the window starts at 0. Without
    // leading dots the range keeps its offset.
    const auto atStart = SearchRanker::displayTextAndRanges(text, {{10, 12}}, 160);
    EXPECT_EQ(atStart.text, QString(160, u'a') + u"..."_qs);
    EXPECT_EQ(atStart.ranges, (std::vector<SearchTextRange>{{10, 2}}));

    const auto unchanged = SearchRanker::displayTextAndRanges(u"short"_qs, {}, 160);
    EXPECT_EQ(unchanged.text, u"short"_qs);
    EXPECT_TRUE(unchanged.ranges.empty());
}

TEST(DisplayTextTest, RangesOutsideTheWindowAreDroppedNotInverted) {
    const QString text = QString(1000, u'a');
    // The second range lies past the window: clamping gives lower 900 > upper 160.
    const auto display = SearchRanker::displayTextAndRanges(text, {{0, 4}, {155, 170}, {900, 910}}, 160);
    EXPECT_EQ(display.text, QString(160, u'a') + u"..."_qs);
    // The middle range crosses the end of the window and is cut from 155 to 170 down to 155 to
    // 160, which leaves a length of 5.
    EXPECT_EQ(display.ranges, (std::vector<SearchTextRange>{{0, 4}, {155, 5}}));
}

TEST(DisplayTextTest, WindowCountsCharactersAndRangesCountUtf16) {
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QString::fromUtf16(u"\U0001F600");
    // This is 400 in UTF-16 units but character 200 for the window, which therefore opens at
    // character 120. Only 86 characters remain from there, so the excerpt runs to the end of the
    // text and gets no trailing dots.
    const qsizetype start = text.size();
    text += u"deploy"_qs;
    const auto display = SearchRanker::displayTextAndRanges(text, {{start, start + 6}}, 160);
    // 80 emoji before the hit, each two UTF-16 units.
    EXPECT_EQ(display.ranges, (std::vector<SearchTextRange>{{3 + 160, 6}}));
    EXPECT_TRUE(display.text.startsWith(u"..."_qs));
    EXPECT_TRUE(display.text.endsWith(u"deploy"_qs));
}

TEST(MergedTest, JoinsOverlappingAndTouching) {
    using R = text::TextRange;
    EXPECT_TRUE(SearchRanker::merged({}).empty());
    // The end is exclusive, so {0, 3} and {3, 5} touch and join, while 9 and 10 leave a gap and
    // stay apart.
    EXPECT_EQ(SearchRanker::merged({R{0, 3}, R{3, 5}, R{4, 9}, R{10, 12}}),
              (std::vector<R>{R{0, 9}, R{10, 12}}));
    // A range inside an earlier one must not pull the end back from 10 to 4.
    EXPECT_EQ(SearchRanker::merged({R{0, 10}, R{2, 4}}), (std::vector<R>{R{0, 10}}));
}

// The plain reading of which texts a result shows: the strongest match of each field (the first of
// equal ones), strongest first, equal scores by the field's raw value, at most matchesKept.
std::vector<SearchMatch> strongestMatchPerField(const TavrineItem& item, const SearchQueryPlan& plan) {
    std::vector<SearchRanker::ScoredMatch> strongest;
    QString joined;
    forEachRankedText(item, [&](EntryText which) {
        const EntryTextWeights textWeights = weightsOf(which.kind, item.type);
        const auto match =
            SearchRanker::fieldMatch(textWeights.field, textOf(item, which, joined).toString(),
                                     label(textWeights.field), textWeights.ranking, plan, false);
        if (!match)
            return;
        // Several texts can belong to one field, such as the outputs of two command variants. The
        // comparison below is strict, so a later text with an equal score does not replace the
        // kept one.
        const auto kept = std::find_if(strongest.begin(), strongest.end(), [&](const auto& other) {
            return other.match.field == match->match.field;
        });
        if (kept == strongest.end())
            strongest.push_back(*match);
        else if (match->score > kept->score)
            *kept = *match;
    });
    std::sort(strongest.begin(), strongest.end(), [](const auto& a, const auto& b) {
        // Each field occurs once in the list, so the tie-break leaves no two elements equal and
        // the result does not depend on std::sort being unstable.
        if (a.score != b.score)
            return a.score > b.score;
        return text::codePointLess(rawValue(a.match.field), rawValue(b.match.field));
    });
    std::vector<SearchMatch> matches;
    for (std::size_t i = 0; i < strongest.size() && i < weights::matchesKept; ++i)
        matches.push_back(strongest[i].match);
    return matches;
}

TEST(StrongestMatchPerFieldTest, RankerShowsWhatThePlainReadingKeeps) {
    // The words overlap on purpose: "Deploy" differs in case, "deplyo" is a near miss of "deploy",
    // and "app" begins "apps". This produces hits of different strength within one field.
    const QStringList words{u"deploy"_qs, u"Deploy"_qs, u"app"_qs, u"deplyo"_qs, u"server"_qs, u"apps"_qs};
    std::mt19937 random(3);
    const auto text = [&](int most) {
        QStringList picked;
        for (int i = std::uniform_int_distribution<int>(0, most)(random); i > 0; --i)
            picked.append(words[std::uniform_int_distribution<qsizetype>(0, words.size() - 1)(random)]);
        return picked.join(u' ');
    };
    int compared = 0;
    for (int round = 0; round < 300; ++round) {
        TavrineItem item = tavrine::testing::entry(text(3));
        // Weights depend on the entry's type as well as on the kind of text, so every third round
        // ranks a bug and the others a command.
        item.type = round % 3 == 0 ? TavrineItemType::bug : TavrineItemType::command;
        item.aliases = {text(2), text(2)};
        item.tags = {text(1)};
        item.command = text(3);
        item.commands = {{u"v"_qs, text(2), text(2), text(2)}, {u"w"_qs, text(2), text(2), text(2)}};
        item.description = text(4);
        item.notes = text(4);
        item.expectedOutput = text(2);
        const SearchQueryPlan plan = planFor(text(2));
        const auto ranked = SearchRanker::rank(item, plan, 0, 0);
        if (!ranked)
            continue;
        ++compared;
        EXPECT_EQ(ranked->matches, strongestMatchPerField(item, plan)) << plan.rawText.toStdString();
    }
    // Rounds in which the entry does not match are skipped, so more than half of the 300 must have
    // reached the comparison.
    EXPECT_GT(compared, 150);
}

// Variant texts are kept compact in every form (Latin-1, UTF-8, UTF-16, packed when long); the ranker
// reads each through one reused buffer and must find and highlight the word wherever it is kept.
TEST(VariantTextTest, AWordInAVariantTextIsFoundAndHighlightedInEveryForm) {
    const QString word = u"zephyr"_qs;
    const struct {
        const char* form;
        QString text;
    } forms[] = {
        {"ASCII", u"deploy zephyr now"_qs},
        {"Latin-1", u"Stra\u00dfe zephyr"_qs},
        {"UTF-8", u"build \u2192 zephyr"_qs},
        {"UTF-16", u"\u65e5\u672c\u8a9e \u30c6\u30b9\u30c8 zephyr \u65e5\u672c"_qs},
        {"surrogates", u"\U0001F600 \U0001F680 zephyr"_qs},
        {"long ASCII", u"lorem ipsum "_qs.repeated(40) + u"zephyr"_qs},
        {"long UTF-16", u"\u65e5\u672c\u8a9e "_qs.repeated(120) + u"zephyr"_qs},
    };
    // Member pointers let one loop put the same text into three parts of a variant, each of which
    // is reported under its own field.
    const struct {
        CompactText TavrineCommand::*member;
        SearchField field;
    } places[] = {
        {&TavrineCommand::name, SearchField::commandName},
        {&TavrineCommand::command, SearchField::commandBody},
        {&TavrineCommand::expectedOutput, SearchField::expectedOutput},
    };
    const SearchQueryPlan plan = planFor(word);
    for (const auto& form : forms) {
        for (const auto& place : places) {
            TavrineItem item = tavrine::testing::entry(u"Group"_qs, QString(), TavrineItemType::commandGroup);
            item.commands = {{u"a"_qs, u"First"_qs, u"ls -la"_qs, u"total 0"_qs},
                             {u"b"_qs, u"Second"_qs, u"git status"_qs, u"clean"_qs}};
            // The text goes into the second variant, so the first one has been there to read
            // before it and leftovers in the reused buffer would show up.
            item.commands[1].*place.member = form.text;
            const auto ranked = SearchRanker::rank(item, plan, 0, 0);
            ASSERT_TRUE(ranked) << form.form;
            const auto match = std::find_if(ranked->matches.begin(), ranked->matches.end(),
                                            [&](const SearchMatch& m) { return m.field == place.field; });
            ASSERT_NE(match, ranked->matches.end())
                << form.form << " " << rawValue(place.field).toStdString();
            ASSERT_EQ(match->ranges.size(), 1u) << form.form;
            // Cuts the highlight out of the match's own text instead of comparing offsets. In the
            // long ASCII form the word starts at 12 * 40 = 480, a position that need not hold in a
            // shortened excerpt.
            EXPECT_EQ(match->text.mid(match->ranges[0].location, match->ranges[0].length), word)
                << form.form << " " << rawValue(place.field).toStdString();
        }
    }
}

} // namespace
