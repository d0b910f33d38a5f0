// How a command line is split into classed words, and the runs its view draws alike.

#include "model/detail/ShellTokens.h"

#include "QtPrinters.h"
#include "support/TableRows.h"

#include <ostream>

#include <gtest/gtest.h>

namespace tavrine {
namespace {

using K = ShellTokenKind;

// Tokens are listed in the order they appear in the command. An empty list means that no word is
// expected, as for blank input.
struct TokenCase {
    const char16_t* command;
    std::vector<std::pair<const char16_t*, K>> tokens;
};

void PrintTo(const TokenCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "command", c.command);
}

// The leading :: matters here: inside tavrine a plain "testing" would find tavrine::testing, the
// namespace of the printing helpers, before GoogleTest's own.
class ShellTokenTable : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ShellTokenTable, ClassesEachWord) {
    std::vector<ShellToken> expected;
    // The row holds plain UTF-16 literals, so the expected tokens are built here, and one vector
    // comparison then checks count, order, text and kind together.
    for (const auto& [text, kind] : GetParam().tokens)
        expected.push_back({QString::fromUtf16(text), kind});
    EXPECT_EQ(shellTokens(QString::fromUtf16(GetParam().command)), expected);
}

// The command is the first word that is neither a flag nor a path, so in "./run.sh --verbose
// build" it is "build". It is given once per line: after "|" the word "grep" is plain. Splitting
// knows no quotes, so "two words" in quotes becomes two tokens and only the one with the opening
// quote is a string. An operator has to be a whole word: ">>" alone is one, ">>out.txt" is plain.
// A tab does not separate words, so "a\tb" stays whole.
INSTANTIATE_TEST_SUITE_P(
    Commands, ShellTokenTable,
    ::testing::Values(
        TokenCase{u"", {}}, TokenCase{u"   ", {}},
        TokenCase{u"ls   -la  /tmp ", {{u"ls", K::command}, {u"-la", K::flag}, {u"/tmp", K::path}}},
        TokenCase{u"ls | grep foo",
                  {{u"ls", K::command}, {u"|", K::operatorToken}, {u"grep", K::plain}, {u"foo", K::plain}}},
        TokenCase{u"./run.sh --verbose build",
                  {{u"./run.sh", K::path}, {u"--verbose", K::flag}, {u"build", K::command}}},
        TokenCase{u"~ tool", {{u"~", K::path}, {u"tool", K::command}}},
        TokenCase{u"git commit -m \"two words\"",
                  {{u"git", K::command},
                   {u"commit", K::plain},
                   {u"-m", K::flag},
                   {u"\"two", K::string},
                   {u"words\"", K::plain}}},
        TokenCase{u"cmd 2>/dev/null &> >&2 >> >>out.txt",
                  {{u"cmd", K::command},
                   {u"2>/dev/null", K::path},
                   {u"&>", K::plain},
                   {u">&2", K::plain},
                   {u">>", K::operatorToken},
                   {u">>out.txt", K::plain}}},
        TokenCase{u".env . - --", {{u".env", K::path}, {u".", K::path}, {u"-", K::flag}, {u"--", K::flag}}},
        TokenCase{u"a\tb c", {{u"a\tb", K::command}, {u"c", K::plain}}}));

TEST(ShellTokens, ShownTextJoinsTheWordsWithSingleSpaces) {
    EXPECT_EQ(shellTokensText(shellTokens(u"  ls   -la  /tmp "_qs)), u"ls -la /tmp"_qs);
}

// Spans of a shown command line: words, the spaces between them, and matched stretches.

using Span = CommandLineSpan;

// Makes a highlight with a single command body match. Each range is a start and a length counted
// in the given text, which may differ from the text that is finally shown.
SearchHighlight highlightOf(const char16_t* text, std::vector<SearchTextRange> ranges) {
    return SearchHighlight(
        {SearchMatch(SearchField::commandBody, std::nullopt, QString::fromUtf16(text), std::move(ranges))});
}

// Start and length count UTF-16 units of the shown text, not of the command as typed.
Span span(qsizetype start, qsizetype length, K kind, bool matched = false) {
    return {start, length, kind, matched};
}

// The command goes in as typed, while shown and spans describe the text after its spaces have been
// collapsed.
struct SpanCase {
    const char* name;
    const char16_t* command;
    SearchHighlight highlight;
    const char16_t* shown;
    std::vector<Span> spans;
};

void PrintTo(const SpanCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandLineSpans : public ::testing::TestWithParam<SpanCase> {};

// Beyond the exact spans, this checks that they tile the shown text: no gap, no overlap and no
// empty span. A row whose expected spans were mistyped fails here as well.
TEST_P(CommandLineSpans, CoverTheShownTextInOrder) {
    const SpanCase& c = GetParam();
    const CommandLineText line = commandLineText(QString::fromUtf16(c.command), c.highlight);
    EXPECT_EQ(line.shown, QString::fromUtf16(c.shown));
    EXPECT_EQ(line.spans, c.spans);
    // The offset where the next span has to begin. For "ls -la" with a match at 1 of length 3 it
    // runs 0, 1, 2, 3, 4 and ends at 6, the length of the text. With no spans it stays 0, which
    // fits the empty line.
    qsizetype at = 0;
    for (const Span& each : line.spans) {
        EXPECT_EQ(each.start, at);
        EXPECT_GT(each.length, 0);
        at += each.length;
    }
    EXPECT_EQ(at, line.shown.size());
}

// Neighbours of the same kind and match state merge: in "ls | grep foo" the space at 4, "grep", a
// space and "foo" form one plain span of length 9. A change in either one starts a new span.
// Matches are located by their text: "commit" has range 0 to 6 in its own text but is marked at 4
// in "git commit -m". The stretch "ls   -la" with three spaces does not occur in the shown "ls
// -la", so nothing is marked.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineSpans,
    ::testing::Values(SpanCase{"empty", u"   ", {}, u"", {}},
                      SpanCase{"words and spaces",
                               u" ls  -la /tmp",
                               {},
                               u"ls -la /tmp",
                               {span(0, 2, K::command), span(2, 1, K::plain), span(3, 3, K::flag),
                                span(6, 1, K::plain), span(7, 4, K::path)}},
                      SpanCase{"plain words and their spaces are one span",
                               u"ls | grep foo",
                               {},
                               u"ls | grep foo",
                               {span(0, 2, K::command), span(2, 1, K::plain), span(3, 1, K::operatorToken),
                                span(4, 9, K::plain)}},
                      SpanCase{"a match inside a word splits it",
                               u"ls -la /tmp",
                               highlightOf(u"ls -la /tmp", {{4, 2}}),
                               u"ls -la /tmp",
                               {span(0, 2, K::command), span(2, 1, K::plain), span(3, 1, K::flag),
                                span(4, 2, K::flag, true), span(6, 1, K::plain), span(7, 4, K::path)}},
                      SpanCase{"a match across words keeps each word's kind",
                               u"ls -la",
                               highlightOf(u"ls -la", {{1, 3}}),
                               u"ls -la",
                               {span(0, 1, K::command), span(1, 1, K::command, true),
                                span(2, 1, K::plain, true), span(3, 1, K::flag, true), span(4, 2, K::flag)}},
                      SpanCase{"matches are found in the shown text, not the command as given",
                               u"ls   -la",
                               highlightOf(u"ls   -la", {{0, 8}}),
                               u"ls -la",
                               {span(0, 2, K::command), span(2, 1, K::plain), span(3, 3, K::flag)}},
                      SpanCase{"a match found inside a longer command",
                               u"git  commit -m",
                               highlightOf(u"commit", {{0, 6}}),
                               u"git commit -m",
                               {span(0, 3, K::command), span(3, 1, K::plain), span(4, 6, K::plain, true),
                                span(10, 1, K::plain), span(11, 2, K::flag)}}));

} // namespace
} // namespace tavrine
