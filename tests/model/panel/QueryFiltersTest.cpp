/*
 * Tests how filters written as @words at the front of a query are read, joined, edited and
 * suggested. splitFilters takes a query apart and composedQuery puts it together; adding and
 * removing a filter yield a rewritten query, and a round trip ties the first two to each other.
 * The suggestion tests build counted entries from the tags and topics of items, then narrow them
 * by a typed prefix. Filter keys are lower-cased and composed throughout, so spellings that differ
 * only in case or accent encoding meet.
 */
#include "model/QueryFilters.h"

#include "QtPrinters.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

// The expected filters are keys, without "@" and in lower case; text is what remains to be
// searched for.
struct SplitCase {
    const char16_t* query;
    QStringList filters;
    const char16_t* text;
};

void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << '\'' << QString::fromUtf16(c.query).toStdString() << '\'';
}

class SplitFiltersTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitFiltersTest, SplitsLeadingFilters) {
    const SplitCase& c = GetParam();
    const ParsedSearchQuery split = splitFilters(QString::fromUtf16(c.query));
    EXPECT_EQ(split.filters, c.filters);
    EXPECT_EQ(split.text, QString::fromUtf16(c.text));
}

// Filters are read only from the front: reading stops at the first other word, so in "@git deploy
// @prod" the last word stays text. Repeats collapse, so "@Docker  @docker" gives one "docker". "#"
// is trimmed at both ends, so "@#k8s#" gives "k8s", while "@" or "@#" leaves nothing and is no
// filter. Once a filter is found, the rest is rejoined with single spaces.
INSTANTIATE_TEST_SUITE_P(
    Queries, SplitFiltersTest,
    ::testing::Values(SplitCase{u"@Docker  @docker build   image", {u"docker"_qs}, u"build image"},
                      SplitCase{u"build @docker", {}, u"build @docker"},
                      // Without filters the query comes back exactly as typed.
                      SplitCase{u"  ps aux ", {}, u"  ps aux "}, SplitCase{u"@", {}, u"@"},
                      SplitCase{u"@# @@", {}, u"@# @@"}, SplitCase{u"@#k8s# logs", {u"k8s"_qs}, u"logs"},
                      SplitCase{u"  @git\t@ops\n deploy  now ", {u"git"_qs, u"ops"_qs}, u"deploy now"},
                      SplitCase{u"@git", {u"git"_qs}, u""}, SplitCase{u"", {}, u""},
                      SplitCase{u"@git deploy @prod", {u"git"_qs}, u"deploy @prod"},
                      // Any Unicode white space separates words.
                      SplitCase{u"@ops\u00a0deploy\u2003x", {u"ops"_qs}, u"deploy x"},
                      // Filters are keys: one filter however its accent was typed.
                      SplitCase{u"@\u00c9t\u00e9 @e\u0301te\u0301 x", {u"\u00e9t\u00e9"_qs}, u"x"}));

struct ComposeCase {
    QStringList filters;
    const char16_t* text;
    const char16_t* query;
};

void PrintTo(const ComposeCase& c, std::ostream* out) {
    *out << '\'' << QString::fromUtf16(c.query).toStdString() << '\'';
}

class ComposedQueryTest : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(ComposedQueryTest, JoinsFiltersAndText) {
    const ComposeCase& c = GetParam();
    EXPECT_EQ(composedQuery(c.filters, QString::fromUtf16(c.text)), QString::fromUtf16(c.query));
}

// With filters, the text is trimmed at its ends but keeps its inner spacing, so "x  y" stays as it
// is. Blank text adds no trailing space after the last filter. Without filters nothing is trimmed.
INSTANTIATE_TEST_SUITE_P(
    Queries, ComposedQueryTest,
    ::testing::Values(ComposeCase{{u"docker"_qs, u"k8s"_qs}, u"  logs ", u"@docker @k8s logs"},
                      ComposeCase{{}, u"  logs ", u"  logs "},
                      ComposeCase{{u"docker"_qs}, u"   ", u"@docker"},
                      ComposeCase{{u"docker"_qs}, u"", u"@docker"}, ComposeCase{{}, u"", u""},
                      ComposeCase{{u"a"_qs}, u"x  y", u"@a x  y"}));

// Splitting a composed query gives back its filters, and its text with single spaces.
TEST(QueryFiltersTest, ComposedQueriesSplitBack) {
    // These texts already have single spaces, as splitting would collapse others. The
    // "@not-a-filter" word survives because it comes after a text word.
    const std::vector<std::pair<QStringList, QString>> cases{{{u"docker"_qs}, u"build image"_qs},
                                                             {{u"a"_qs, u"b"_qs}, u""_qs},
                                                             {{u"git"_qs}, u"x @not-a-filter"_qs}};
    for (const auto& [filters, text] : cases) {
        const ParsedSearchQuery split = splitFilters(composedQuery(filters, text));
        EXPECT_EQ(split.filters, filters);
        EXPECT_EQ(split.text, text);
    }
    // And a query in composed form is its own composition.
    for (const QString& query : {u"@docker @k8s logs"_qs, u"@x"_qs, u"plain  text "_qs}) {
        // The last query has no filters, so its double and trailing spaces have to survive both
        // steps.
        const ParsedSearchQuery split = splitFilters(query);
        EXPECT_EQ(composedQuery(split.filters, split.text), query);
    }
}

// An empty preserving keeps the query's own text, while a set one replaces it, even with nothing.
// An empty result means that the value held no usable filter.
struct RewriteCase {
    const char16_t* query;
    const char16_t* value;
    std::optional<QString> preserving;
    std::optional<QString> result;
};

void PrintTo(const RewriteCase& c, std::ostream* out) {
    *out << '\'' << QString::fromUtf16(c.query).toStdString() << "' + '"
         << QString::fromUtf16(c.value).toStdString() << '\'';
}

class QueryAddingFilterTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(QueryAddingFilterTest, RewritesTheQuery) {
    const RewriteCase& c = GetParam();
    EXPECT_EQ(queryAddingFilter(QString::fromUtf16(c.query), QString::fromUtf16(c.value), c.preserving),
              c.result);
}

// The new filter goes after the existing ones. The value is trimmed of white space, "@" and "#"
// and then lower-cased, so "@\tK8s\n" becomes "k8s" and " @#\n\t " comes to nothing. With a
// preserving text of "" the "ps" is dropped and no trailing space is left.
INSTANTIATE_TEST_SUITE_P(
    Queries, QueryAddingFilterTest,
    ::testing::Values(RewriteCase{u"ps", u"#Docker", std::nullopt, u"@docker ps"_qs},
                      RewriteCase{u"@git ps", u"docker", u""_qs, u"@git @docker"_qs},
                      RewriteCase{u"@git ps", u"docker", u"x  y"_qs, u"@git @docker x  y"_qs},
                      // Present already: the query is still rewritten in its composed form.
                      RewriteCase{u"@docker  ps  aux", u"Docker", std::nullopt, u"@docker ps aux"_qs},
                      RewriteCase{u"ps", u" @#\n\t ", std::nullopt, std::nullopt},
                      RewriteCase{u"ps", u"@\tK8s\n", std::nullopt, u"@k8s ps"_qs}));

// Removing the only filter of a query without text leaves an empty query. Where there are no
// filters, a value that equals the text removes nothing, and the spaces stay.
TEST(QueryFiltersTest, RemovingAFilterMatchesItsLowerCasedValueOnly) {
    EXPECT_EQ(queryRemovingFilter(u"@docker @git log"_qs, u"Docker"_qs), u"@git log"_qs);
    // "@" is not trimmed, so nothing is removed, but the query is rewritten.
    EXPECT_EQ(queryRemovingFilter(u"@docker  @git log"_qs, u"@docker"_qs), u"@docker @git log"_qs);
    EXPECT_EQ(queryRemovingFilter(u"@docker"_qs, u"docker"_qs), u""_qs);
    EXPECT_EQ(queryRemovingFilter(u" plain "_qs, u"plain"_qs), u" plain "_qs);
}

// Suggestions here are driven by tags and topics alone, so the other fields keep their defaults.
TavrineItem itemWith(QStringList tags, QStringList topics = {}) {
    TavrineItem item;
    item.tags = std::move(tags);
    item.topics = std::move(topics);
    return item;
}

using Kind = SearchFilterSuggestion::Kind;

class FilterSuggestionsTest : public ::testing::Test {
protected:
    // Titles compare in the user's locale; pin one.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The default locale is shared by the whole process, so it is set to C again to keep US
    // English from reaching tests that run later.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

// Occurrences are counted, not items: one each from the first two and two from the third make 4.
// The first spelling met, "Docker", becomes the title.
TEST_F(FilterSuggestionsTest, CountsOccurrencesUnderTheFirstSpelling) {
    const auto suggestions = buildFilterSuggestions(
        {itemWith({u"Docker"_qs}), itemWith({u"docker"_qs}), itemWith({u"DOCKER"_qs, u"docker"_qs})});
    // Stops the test here on a wrong size, so that the index below stays in range.
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_EQ(suggestions[0], (SearchFilterSuggestion{u"docker"_qs, u"Docker"_qs, Kind::tag, 4}));
    EXPECT_EQ(suggestions[0].id(), u"tag:docker"_qs);
}

// Beta and ops each occur twice and come first, the tag before the topic. Among the single ones
// all tags precede the topics, and titles then sort by locale: "été" falls between "Alpha" and
// "git", where plain code point order would put it after "zeta".
TEST_F(FilterSuggestionsTest, SortsByCountThenKindThenTitle) {
    const auto suggestions = buildFilterSuggestions({
        itemWith({u"zeta"_qs, u"git"_qs}, {u"git"_qs, u"Ops"_qs}),
        itemWith({u"Alpha"_qs, u"beta"_qs}, {u"ops"_qs}),
        itemWith({u"\u00e9t\u00e9"_qs, u"Beta"_qs}, {u"e\u0301te\u0301"_qs}),
    });
    const std::vector<SearchFilterSuggestion> expected{
        {u"beta"_qs, u"beta"_qs, Kind::tag, 2},
        {u"ops"_qs, u"Ops"_qs, Kind::topic, 2},
        {u"alpha"_qs, u"Alpha"_qs, Kind::tag, 1},
        {u"\u00e9t\u00e9"_qs, u"\u00e9t\u00e9"_qs, Kind::tag, 1},
        {u"git"_qs, u"git"_qs, Kind::tag, 1},
        {u"zeta"_qs, u"zeta"_qs, Kind::tag, 1},
        // A decomposed spelling keeps its title but shares the composed key.
        {u"\u00e9t\u00e9"_qs, u"e\u0301te\u0301"_qs, Kind::topic, 1},
        {u"git"_qs, u"git"_qs, Kind::topic, 1},
    };
    EXPECT_EQ(suggestions, expected);
    // The tag "git" and the topic "git" share a value, so only the kind in the id keeps them
    // apart.
    EXPECT_NE(suggestions[4].id(), suggestions[7].id());
    EXPECT_EQ(suggestions[7].id(), u"topic:git"_qs);
}

TEST_F(FilterSuggestionsTest, NoEntriesGiveNoSuggestions) {
    EXPECT_TRUE(buildFilterSuggestions(std::vector<TavrineItem>{}).empty());
    EXPECT_TRUE(buildFilterSuggestions({itemWith({})}).empty());
}

// The typed prefix is normalised like a filter before matching: "@Doc" becomes "doc" and finds
// both docker and docs. The title counts as well, so "kub" finds k8s through "Kubernetes". A
// prefix with nothing left after trimming, such as " @# ", lists everything.
TEST_F(FilterSuggestionsTest, MatchesValueOrLowerCasedTitleByPrefix) {
    const std::vector<SearchFilterSuggestion> all{
        {u"docker"_qs, u"Docker"_qs, Kind::tag, 3},       {u"k8s"_qs, u"Kubernetes"_qs, Kind::tag, 2},
        {u"docs"_qs, u"Docs"_qs, Kind::topic, 2},         {u"git"_qs, u"git"_qs, Kind::topic, 1},
        {u"caf\u00e9"_qs, u"Caf\u00e9"_qs, Kind::tag, 1},
    };
    // Collects ids rather than values, so that the expected lists also show whether a tag or a
    // topic matched, and in which order.
    const auto values = [&](const QString& prefix) {
        QStringList out;
        for (const SearchFilterSuggestion& s : filterSuggestions(all, prefix))
            out.append(s.id());
        return out;
    };
    EXPECT_EQ(values(u"@Doc"_qs), (QStringList{u"tag:docker"_qs, u"topic:docs"_qs}));
    EXPECT_EQ(values(u"kub"_qs), QStringList{u"tag:k8s"_qs});
    EXPECT_EQ(values(u"#K8"_qs), QStringList{u"tag:k8s"_qs});
    EXPECT_EQ(values(u""_qs).size(), all.size());
    EXPECT_EQ(values(u"@"_qs).size(), all.size());
    EXPECT_EQ(values(u" @# "_qs).size(), all.size());
    EXPECT_TRUE(values(u"zz"_qs).isEmpty());
    // Accents typed decomposed still match; a bare "e" is not a prefix of "é".
    EXPECT_EQ(values(u"CAFE\u0301"_qs), QStringList{u"tag:caf\u00e9"_qs});
    EXPECT_TRUE(values(u"cafe"_qs).isEmpty());
}

} // namespace
