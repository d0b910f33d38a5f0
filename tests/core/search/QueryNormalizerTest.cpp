/*
 * Checks how a typed query is split into leading @ filters and free text, and how bug identifiers
 * and whole entries are spelled out for matching. The parsing and bug identifier rules are tables
 * of literal inputs with exact expected lists, so the order of filters and variants is part of
 * what is checked. The remaining tests pin single values: one shared key for all spellings, and
 * the full text built from one entry.
 */
#include "core/search/QueryNormalizer.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tavrine;

namespace {

struct ParseCase {
    const char16_t* query;
    QStringList filters;
    const char16_t* text;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its quoted query
// instead of dumping the struct's bytes.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << '\'' << QString::fromUtf16(c.query).toStdString() << '\'';
}

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, SplitsLeadingFiltersFromText) {
    const ParseCase& c = GetParam();
    const ParsedSearchQuery parsed = QueryNormalizer().parse(QString::fromUtf16(c.query));
    EXPECT_EQ(parsed.filters, c.filters);
    EXPECT_EQ(parsed.text, QString::fromUtf16(c.text));
}

// Filters are lower-cased and kept once, so "@Git @git  push   origin" gives only "git". Once a
// filter is taken, the remaining words are joined by single spaces; with none, the text is only
// trimmed and "fix   login" keeps its inner spaces. A bare "@" is dropped before another filter
// but stays as text in "@ foo".
INSTANTIATE_TEST_SUITE_P(
    Queries, ParseTest,
    ::testing::Values(ParseCase{u"@Git @git  push   origin", {u"git"_qs}, u"push origin"},
                      ParseCase{u"@#ops", {u"ops"_qs}, u""}, ParseCase{u"deploy @prod", {}, u"deploy @prod"},
                      ParseCase{u"@git deploy @prod", {u"git"_qs}, u"deploy @prod"},
                      ParseCase{u"@ foo", {}, u"@ foo"}, ParseCase{u"@ @k8s  logs", {u"k8s"_qs}, u"logs"},
                      ParseCase{u"  fix   login ", {}, u"fix   login"}, ParseCase{u"", {}, u""},
                      ParseCase{u" \t\n ", {}, u""}, ParseCase{u"@git @ops", {u"git"_qs, u"ops"_qs}, u""},
                      ParseCase{u"@Git @git @#git x", {u"git"_qs}, u"x"}, ParseCase{u"#git x", {}, u"#git x"},
                      // A line break separates words as any white space does.
                      ParseCase{u"@\u00c9t\u00e9\r\ndeploy", {u"\u00e9t\u00e9"_qs}, u"deploy"},
                      ParseCase{u"@ops\u00a0deploy", {u"ops"_qs}, u"deploy"}));

// withFilter() skips the trimming and lower-casing that parse() does; filter() gives the first of
// several, here "b" from "@b @a x".
TEST(ParsedSearchQueryTest, SingleFilterIsStoredUnchanged) {
    EXPECT_EQ(ParsedSearchQuery::withFilter(u" Git "_qs, u"x"_qs).filters, QStringList{u" Git "_qs});
    EXPECT_TRUE(ParsedSearchQuery::withFilter(std::nullopt, u"x"_qs).filters.isEmpty());
    EXPECT_EQ(QueryNormalizer().parse(u"@b @a x"_qs).filter(), u"b"_qs);
    EXPECT_EQ(QueryNormalizer().parse(u"x"_qs).filter(), std::nullopt);
}

struct BugCase {
    const char16_t* value;
    QStringList variants;
};

void PrintTo(const BugCase& c, std::ostream* out) {
    *out << '\'' << QString::fromUtf16(c.value).toStdString() << '\'';
}

class BugIDVariantsTest : public ::testing::TestWithParam<BugCase> {};

TEST_P(BugIDVariantsTest, SpellsTheIdentifierEveryWay) {
    const BugCase& c = GetParam();
    EXPECT_EQ(QueryNormalizer().normalizedBugIDVariants(QString::fromUtf16(c.value)), c.variants);
}

// The trimmed, upper-cased value comes first, then its form without spaces and hyphens; letters
// followed by digits add hyphen and space forms. Repeats are left out: " BUG 42 " gives "BUG 42",
// "BUG42", "BUG-42", and the space form is already there.
INSTANTIATE_TEST_SUITE_P(
    Values, BugIDVariantsTest,
    ::testing::Values(BugCase{u"abc-123", {u"ABC-123"_qs, u"ABC123"_qs, u"ABC 123"_qs}},
                      BugCase{u" BUG 42 ", {u"BUG 42"_qs, u"BUG42"_qs, u"BUG-42"_qs}},
                      BugCase{u"fix login", {u"FIX LOGIN"_qs, u"FIXLOGIN"_qs}},
                      BugCase{u"X1-Y2", {u"X1-Y2"_qs, u"X1Y2"_qs}},
                      BugCase{u"ABC123", {u"ABC123"_qs, u"ABC-123"_qs, u"ABC 123"_qs}}, BugCase{u"   ", {}},
                      BugCase{u"AB12C", {u"AB12C"_qs}}, BugCase{u"- -", {u"- -"_qs, u""_qs}},
                      // Tabs stay inside the compact form; non-ASCII letters do not make an L-D pair.
                      BugCase{u"ab\t1", {u"AB\t1"_qs}},
                      BugCase{u"\u00c9T-1", {u"\u00c9T-1"_qs, u"\u00c9T1"_qs}},
                      // Any decimal digit counts as a digit.
                      BugCase{u"ab\u0663", {u"AB\u0663"_qs, u"AB-\u0663"_qs, u"AB \u0663"_qs}}));

TEST(BugIDKeyTest, AllSpellingsMeetInOneKey) {
    for (const QString& spelled : {u"abc-123"_qs, u"ABC 123"_qs, u"abc123"_qs, u"abc-12 3"_qs})
        EXPECT_EQ(compactBugIDKey(spelled), u"ABC123"_qs) << spelled.toStdString();
}

TEST(SearchableTextTest, JoinsEveryFieldAndAppendsTheTokens) {
    TavrineItem item;
    item.name = u"Deploy"_qs;
    item.bugID = u"ab-1"_qs;
    item.tags = {u"git"_qs, u"ops"_qs};
    item.commands = {{u"id"_qs, u"push"_qs, u"git push"_qs, QString()}};
    const QString text = QueryNormalizer().searchableText(item);
    // Empty fields still leave their separators, hence the runs of spaces. The identifier's
    // variants follow, then the lower-cased tokens, each once although "git" and "push" occur
    // twice.
    EXPECT_EQ(
        text,
        u"Deploy  ab-1       git ops    push git push  AB-1 AB1 AB 1 deploy ab-1 git ops push ab1 ab"_qs);
    EXPECT_EQ(QueryNormalizer().commandTokens(u"Git push git"_qs), (QStringList{u"git"_qs, u"push"_qs}));
}

} // namespace
