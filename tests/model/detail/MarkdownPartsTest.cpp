// Where a long note's Markdown is cut to be parsed part by part.

#include "model/detail/MarkdownParts.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

namespace tavrine {
namespace {

struct PartsCase {
    const char* name;
    const char* markdown;
    qsizetype partLength;
    std::vector<const char*> parts;
};

void PrintTo(const PartsCase& c, std::ostream* out) {
    *out << c.name;
}

class MarkdownPartsTable : public ::testing::TestWithParam<PartsCase> {};

TEST_P(MarkdownPartsTable, CutsOnlyWhereEachPartStandsAlone) {
    const QString markdown = QString::fromUtf8(GetParam().markdown);
    QStringList parts;
    for (QStringView part : markdownParts(markdown, GetParam().partLength))
        parts.append(part.toString());
    QStringList expected;
    for (const char* part : GetParam().parts)
        expected.append(QString::fromUtf8(part));
    EXPECT_EQ(parts, expected);
    EXPECT_EQ(parts.join(QString()), markdown);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, MarkdownPartsTable,
    ::testing::Values(
        PartsCase{"headings and paragraphs",
                  "# A\n\ntext\n\n## B\n\nmore\n",
                  1,
                  {"# A\n\n", "text\n\n", "## B\n\n", "more\n"}},
        PartsCase{"parts at least as long as asked", "a\n\nb\n\nc\n", 4, {"a\n\nb\n\n", "c\n"}},
        PartsCase{"fenced code keeps its blank lines",
                  "```sh\ncode\n\nword\n```\n\nafter\n",
                  1,
                  {"```sh\ncode\n\nword\n```\n\n", "after\n"}},
        PartsCase{"a fence closes only with as long a run of its own mark",
                  "~~~~\n\nx\n~~~\n\ny\n```\n\nw\n~~~~~\n\nz\n",
                  1,
                  {"~~~~\n\nx\n~~~\n\ny\n```\n\nw\n~~~~~\n\n", "z\n"}},
        PartsCase{"an unclosed fence runs to the end",
                  "text\n\nmore\n\n```\n\nlast\n",
                  1,
                  {"text\n\n", "more\n\n```\n\nlast\n"}},
        PartsCase{"lists, quotes and tables go on past blank lines",
                  "- a\n\n- b\n\n  indented\n\n1. one\n\n2) two\n\n> quote\n\n| a |\n|---|\n\n    code\n\n"
                  "*em* or _em_\n\n#tag\n\nend\n",
                  1,
                  {"- a\n\n- b\n\n  indented\n\n1. one\n\n2) two\n\n> quote\n\n| a |\n|---|\n\n    code\n\n"
                   "*em* or _em_\n\n#tag\n\n",
                   "end\n"}},
        PartsCase{"no blank line, no cut", "one\ntwo\n# three\n", 1, {"one\ntwo\n# three\n"}},
        PartsCase{"a setext heading's underline stays with it",
                  "a\n\nTitle\n===\n\nb\n",
                  1,
                  {"a\n\n", "Title\n===\n\n", "b\n"}},
        PartsCase{"link reference definitions keep the note whole",
                  "[x] here\n\ntext\n\n[x]: https://example.com\n",
                  1,
                  {"[x] here\n\ntext\n\n[x]: https://example.com\n"}},
        PartsCase{"Windows line ends", "a\r\n\r\nb\r\n", 1, {"a\r\n\r\n", "b\r\n"}},
        PartsCase{"letters beyond ASCII start paragraphs", "a\n\nÉté\n", 1, {"a\n\n", "Été\n"}},
        PartsCase{"empty", "", 1, {""}}));

} // namespace
} // namespace tavrine
