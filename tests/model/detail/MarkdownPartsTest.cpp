// Where a long note's Markdown is cut to be parsed part by part.

#include "model/detail/MarkdownParts.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

namespace tavrine {
namespace {

// A part as expected: its text, whether it goes on the paragraph before, the definitions before it, the
// items before it of the numbered list it starts within.
struct Part {
    // Not explicit on purpose of use: rows can write a bare string for a part that needs nothing
    // else, and braces for one that continues a paragraph or takes definitions.
    Part(const char* partText, bool goesOn = false, const char* partDefinitions = "",
         qsizetype itemsBefore = 0)
        : text(partText)
        , continues(goesOn)
        , definitions(partDefinitions)
        , listItemsBefore(itemsBefore) {}
    // The exact characters of the part, line ends and blank lines included, because parts are cut
    // from the note without changing it.
    const char* text;
    bool continues;
    // Empty when the part's links need none. Otherwise the definition lines end with a blank line,
    // which keeps them apart from the text that follows.
    const char* definitions;
    // Counts items, not the numbers written in front of them: an item written "7." as the fourth
    // of its list has 3 before it. It is 0 outside a numbered list and where the list's first item
    // is in the same part.
    qsizetype listItemsBefore;
};

// A part within a numbered list, after `itemsBefore` of its items.
Part inList(const char* text, qsizetype itemsBefore) {
    return Part(text, false, "", itemsBefore);
}

// `partLength` is the least length wanted, not a limit. With 1 the note is cut wherever a cut is
// allowed, so most rows use it. With 4, "a\n\n" is only 3 characters long and takes "b\n\n" along
// before the cut.
struct PartsCase {
    const char* name;
    const char* markdown;
    qsizetype partLength;
    std::vector<Part> parts;
};

void PrintTo(const PartsCase& c, std::ostream* out) {
    *out << c.name;
}

// Definitions go to each part whose links may name them. "[X] here" gets both lines for "x" in
// their order, because the first one counts in Markdown. Labels match after case folding, so
// "[STRASSE]" finds "[Straße]". Definitions that open a note are handed on only this way and make
// no part, while later ones also stay in the text around them. An escaped "\[y]" names nothing and
// brings no definition.
class MarkdownPartsTable : public ::testing::TestWithParam<PartsCase> {};

// Folds a part into one string, so that a single list comparison checks all four values and a
// failure reads like the note. Marks appear only where they apply: the part "2. b" after one item
// becomes "<after 1 items> 2. b", and a continued paragraph starts with "+ ".
QString described(const QString& text, bool continues, const QString& definitions,
                  qsizetype listItemsBefore) {
    return (continues ? u"+ "_qs : QString()) +
           (definitions.isEmpty() ? QString() : u"{"_qs + definitions + u"} "_qs) +
           (listItemsBefore > 0 ? u"<after "_qs + QString::number(listItemsBefore) + u" items> "_qs
                                : QString()) +
           text;
}

TEST_P(MarkdownPartsTable, CutsOnlyWhereEachPartStandsAlone) {
    // Held in a local for as long as the parts are read, since their text is converted to a
    // QString only inside the loop.
    const QString markdown = QString::fromUtf8(GetParam().markdown);
    QStringList parts;
    for (const MarkdownPart& part : markdownParts(markdown, GetParam().partLength))
        parts.append(
            described(part.text.toString(), part.continuesParagraph, part.definitions, part.listItemsBefore));
    // Built with the same function as the actual parts, so the marks cannot differ in form between
    // the two lists.
    QStringList expected;
    for (const Part& part : GetParam().parts)
        expected.append(described(QString::fromUtf8(part.text), part.continues,
                                  QString::fromUtf8(part.definitions), part.listItemsBefore));
    // Comparing whole lists also catches a missing, extra or misplaced part.
    EXPECT_EQ(parts, expected);
}

// A cut must not change how the pieces are read. A blank line is no place for one inside a fence,
// and a line end within a paragraph only serves if no code, emphasis or link is open there: "a
// `b\nc` d\n" stays together, and the next line starts a part that continues the paragraph. In
// numbered lists the count restarts when the list can no longer be followed: after "Text" the item
// "6. f" is the first again, so "7. g" has 1 item before it.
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
                  {"- a\n\n",
                   "- b\n\n  indented\n\n1. one\n\n2) two\n\n> quote\n\n| a |\n|---|\n\n    code\n\n"
                   "*em* or _em_\n\n#tag\n\n",
                   "end\n"}},
        PartsCase{"a bullet list is cut between its one-line items",
                  "- a\n- [ ] b\n\n- c\n* d\n* e\n  more\n* f\n\n+ g\n+ * * *\n+ h\n- i\n\n1. j\n2. k\n\n* * "
                  "*\n* l\n",
                  1,
                  {"- a\n", "- [ ] b\n\n", "- c\n* d\n* e\n  more\n* f\n\n+ g\n", "+ * * *\n",
                   "+ h\n- i\n\n1. j\n", inList("2. k\n\n* * *\n* l\n", 1)}},
        PartsCase{"a numbered list is cut between its one-line items, counting them",
                  "Steps:\n\n1. a\n2. [b](https://b.example) `c`\n\n3. *d*\n7. e\n",
                  1,
                  {"Steps:\n\n1. a\n", inList("2. [b](https://b.example) `c`\n\n", 1), inList("3. *d*\n", 2),
                   inList("7. e\n", 3)}},
        PartsCase{"a numbered list in parts as long as asked",
                  "1. a\n2. b\n3. c\n4. d\n",
                  10,
                  {"1. a\n2. b\n", inList("3. c\n4. d\n", 2)}},
        PartsCase{"a numbered list starting with 1 ends the paragraph above it",
                  "Steps:\n1) a\n2) b\n\nNot\n2. a list\n",
                  1,
                  {"Steps:\n1) a\n", inList("2) b\n\n", 1), "Not\n2. a list\n"}},
        PartsCase{"the counting stops at a line between items, a multi-line item or another delimiter",
                  "1) a\n2) b\n3. c\n4. d\n  more\n5. e\n\nText\n\n6. f\n7. g\n",
                  1,
                  {"1) a\n", inList("2) b\n3. c\n4. d\n  more\n5. e\n\n", 1), "Text\n\n6. f\n",
                   inList("7. g\n", 1)}},
        PartsCase{"no count where the list may have begun before",
                  "- a\n\n   1. b\n\n2. c\n3. d\n\nA\n5. e\n6. f\n\n7. g\n8. h\n\nB\n\n1. i\n\n   1) j\n\n2. "
                  "k\n3. l\n",
                  1,
                  {"- a\n\n   1. b\n\n2. c\n3. d\n\n", "A\n5. e\n6. f\n\n7. g\n8. h\n\n",
                   "B\n\n1. i\n\n   1) j\n\n2. k\n3. l\n"}},
        PartsCase{
            "no cut around an item whose text starts a block of its own",
            "1. a\n2. - b\n\n1. c\n2. > d\n3. # e\n4. ```\n5. * * *\n6. ***\n7.     code\n8. 9. f\n9. \tg\n",
            1,
            {"1. a\n2. - b\n\n1. c\n2. > d\n3. # e\n4. ```\n5. * * *\n6. ***\n7.     code\n8. 9. "
             "f\n9. \tg\n"}},
        PartsCase{"a note with a letter written from right to left keeps its numbered lists whole",
                  "1. a\n2. b\n\n\u05e9\u05dc\u05d5\u05dd\n",
                  1,
                  {"1. a\n2. b\n\n", "\u05e9\u05dc\u05d5\u05dd\n"}},
        PartsCase{"no blank line, no cut", "one\ntwo\n# three\n", 1, {"one\ntwo\n# three\n"}},
        PartsCase{"a setext heading's underline stays with it",
                  "a\n\nTitle\n===\n\nb\n",
                  1,
                  {"a\n\n", "Title\n===\n\n", "b\n"}},
        PartsCase{"a part takes the definitions its links may name, first ones first",
                  "[X] here\n\ntext [y][] and [[x]]\n\n[x]: https://example.com\n[y]: /y 'Y'\n[x]: /second\n"
                  "\nno link\n\nescaped \\[y] \\[x\\]\n",
                  1,
                  {{"[X] here\n\n", false, "[x]: https://example.com\n[x]: /second\n\n"},
                   {"text [y][] and [[x]]\n\n[x]: https://example.com\n[y]: /y 'Y'\n[x]: /second\n\n", false,
                    "[x]: https://example.com\n[y]: /y 'Y'\n[x]: /second\n\n"},
                   "no link\n\n",
                   "escaped \\[y] \\[x\\]\n"}},
        PartsCase{"labels are named without case and with white space collapsed",
                  "See [Under  the\nBRIDGE].\n\nMore.\n\n[under the bridge]: /u\n   [Straße]: /s\n\nAnd "
                  "[STRASSE].\n",
                  1,
                  {{"See [Under  the\nBRIDGE].\n\n", false, "[under the bridge]: /u\n\n"},
                   "More.\n\n[under the bridge]: /u\n   [Straße]: /s\n\n",
                   {"And [STRASSE].\n", false, "   [Straße]: /s\n\n"}}},
        PartsCase{"definitions alone at the start are no part",
                  "[a]: /a\n[b]: /b\n\nText [a].\n\nMore [b].\n",
                  1,
                  {{"Text [a].\n\n", false, "[a]: /a\n\n"}, {"More [b].\n", false, "[b]: /b\n\n"}}},
        PartsCase{
            "what only looks like a definition is text",
            "[a]: /a b\nText [a].\n\n[12:00]: job 5 ok\n[12:01]: job 6 ok\n\nEnd [a].\n",
            1,
            {"[a]: /a b\n", {"Text [a].\n\n[12:00]: job 5 ok\n[12:01]: job 6 ok\n\n", true}, "End [a].\n"}},
        PartsCase{"Windows line ends", "a\r\n\r\nb\r\n", 1, {"a\r\n\r\n", "b\r\n"}},
        PartsCase{"letters beyond ASCII start paragraphs", "a\n\nÉté\n", 1, {"a\n\n", "Été\n"}},
        PartsCase{"empty", "", 1, {""}},
        PartsCase{"a long paragraph is cut between its lines",
                  "Log:\n\n2026-12-15 worker 1 ok\n2026-12-15 worker 2 ok\nworker 3 ok\n\nAfter.\n",
                  1,
                  {"Log:\n\n",
                   "2026-12-15 worker 1 ok\n",
                   {"2026-12-15 worker 2 ok\n", true},
                   {"worker 3 ok\n\n", true},
                   "After.\n"}},
        PartsCase{"a paragraph at the note's end, in parts as long as asked",
                  "one\ntwo\nthree\nfour\r\nfive",
                  8,
                  {"one\ntwo\n", {"three\nfour\r\n", true}, {"five", true}}},
        PartsCase{"no cut where a line could not start a paragraph, or ends in a break",
                  "a\n1. b\n\nc\n 2) d\n    e\n-f\n\ng  \nh\\\ni\tj\n\n\u00a0\nk\n",
                  1,
                  {"a\n1. b\n\n", "c\n 2) d\n    e\n-f\n\n", "g  \nh\\\ni\tj\n\n\u00a0\nk\n"}},
        PartsCase{"no cut within a paragraph that becomes a heading, a table or a list",
                  "a\nb\n===\n\nc\nd\n- e\n\nf | g\nh\n|---|---|\n\ni\nj\n> k\n",
                  1,
                  {"a\nb\n===\n\n", "c\nd\n- e\n\n", "f | g\nh\n|---|---|\n\n", "i\nj\n> k\n"}},
        PartsCase{"no cut where code, emphasis or strikethrough may be open",
                  "a `b\nc` d\ne *f\ng* h\ni _j\nk_ l\nm ~n\no~ p\nq snake_case r\ns\n",
                  1,
                  {"a `b\nc` d\n",
                   {"e *f\ng* h\n", true},
                   {"i _j\nk_ l\n", true},
                   {"m ~n\no~ p\n", true},
                   {"q snake_case r\n", true},
                   {"s\n", true}}},
        PartsCase{"no cut within a link's text or destination",
                  "a [b\nc](https://x) d\ne \\[ f\ng [h](i \"j\nk\") l\nm\n",
                  1,
                  {"a [b\nc](https://x) d\n", {"e \\[ f\n", true}, {"g [h](i \"j\nk\") l\nm\n", true}}},
        PartsCase{"after a link that closes on its line",
                  "a [b](https://x) c\nd [e] f\ng\n",
                  1,
                  {"a [b](https://x) c\n", {"d [e] f\n", true}, {"g\n", true}}},
        PartsCase{"a backtick fence with a backtick after it is no fence",
                  "``` a`b\n\nc\n\n```\n\nd\n```\n\ne\n",
                  1,
                  {"``` a`b\n\n", "c\n\n```\n\nd\n```\n\n", "e\n"}}));

// Where a definition may hide, the parts could not be given the ones they need: the note stays whole.
TEST(MarkdownParts, ANoteWithADefinitionItCannotTellForCertainStaysWhole) {
    // Each note has blank lines where it would normally be cut, a link to [x], and something that
    // may or may not define it: in a list or quote, right below a heading, spread over lines, or
    // oddly formed.
    const char* notes[] = {
        "a\n\n- [x]: /in-a-list\n\nb [x]\n",          "a\n\n> [x]: /in-a-quote\n\nb [x]\n",
        "a\n\n# H\n[x]: /after-a-heading\n\nb [x]\n", "a\n\n[x\ny]: /label-over-lines\n\nb [x y]\n",
        "a\n\n[x]:\n/destination-below\n\nb [x]\n",   "a\n\n[x]: /title-below\n'title'\n\nb [x]\n",
        "a\n\n[x]: /title 'over\nlines'\n\nb [x]\n",  "a\n\n[x]: /ends-in-a-tab\t\n\nb [x]\n",
        "a\n\n[x]: /u(nbalanced\n\nb [x]\n",          "a\n\n    [x]: /indented\n\nb [x]\n",
    };
    for (const char* note : notes) {
        const QString markdown = QString::fromUtf8(note);
        // A wanted length of 1 would cut after "a\n\n" if the doubtful definition did not hold the
        // note together.
        const QList<MarkdownPart> parts = markdownParts(markdown, 1);
        ASSERT_EQ(parts.size(), 1) << note;
        EXPECT_EQ(parts.front().text, markdown);
        // The single part contains the whole note, so there is nothing to bring along from
        // elsewhere.
        EXPECT_TRUE(parts.front().definitions.isEmpty());
    }
}

// A pasted log: one paragraph of `lines` lines.
QString pastedLog(int lines) {
    // A paragraph of its own, so the log after it starts a new one.
    QString text = u"Night run:\n\n"_qs;
    for (int i = 0; i < lines; ++i)
        text += u"2026-12-15 07:"_qs + QString::number(i / 60 % 60).rightJustified(2, u'0') + u':' +
                QString::number(i % 60).rightJustified(2, u'0') + u" worker "_qs + QString::number(i % 16) +
                u" finished job "_qs + QString::number(i) + u" ok\n"_qs;
    return text;
}

// Short paragraphs naming `count` definitions, which follow them.
QString manyDefinitions(int count) {
    // `count` has to be even: each paragraph names i and i + 1, so an odd count would end with a
    // link that has no definition. With 4, the paragraphs name 0 and 1, then 2 and 3, and four
    // definitions follow.
    QString text;
    for (int i = 0; i < count; i += 2)
        text += u"See [the page]["_qs + QString::number(i) + u"] and ["_qs + QString::number(i + 1) +
                u"].\n\n"_qs;
    for (int i = 0; i < count; ++i)
        text += u'[' + QString::number(i) + u"]: https://example.com/"_qs + QString::number(i) +
                u" \"Page\"\n"_qs;
    return text;
}

// The shapes whose parsing once took minutes: each is cut in parts about as long as asked, and a part
// takes only the definitions its links name.
TEST(MarkdownParts, ALongPastedLogAndANoteOfManyDefinitionsComeInSmallParts) {
    constexpr qsizetype partLength = 16 * 1024;
    const QString log = pastedLog(40000);
    const QList<MarkdownPart> logParts = markdownParts(log, partLength);
    // The log has about 2 million characters, or some 124 times the wanted length, so more than 62
    // parts are required. That allows parts up to twice as long on average; the loop below sets
    // the tighter bound.
    EXPECT_GT(logParts.size(), log.size() / partLength / 2);
    for (qsizetype i = 0; i < logParts.size(); ++i) {
        // A part ends with the line that brings it to the wanted length, so it can run over by
        // less than one line. The log's lines are around 50 characters, well within the 100
        // allowed.
        EXPECT_LE(logParts[i].text.size(), partLength + 100);
        // All but the first, which holds the line before the log, go on with the paragraph.
        EXPECT_EQ(logParts[i].continuesParagraph, i > 0) << i;
    }

    const QString definitions = manyDefinitions(40000);
    const QList<MarkdownPart> parts = markdownParts(definitions, partLength);
    // Fatal on failure, because the code below takes all parts but the last and then reads the
    // last one.
    ASSERT_GT(parts.size(), 10);
    qsizetype named = 0;
    for (const MarkdownPart& part : parts.first(parts.size() - 1)) {
        EXPECT_LE(part.text.size(), partLength + 100);
        // The text "]." occurs once in each paragraph, at its end, and each paragraph names two
        // definitions.
        const qsizetype links = part.text.count(u"]."_qs) * 2;
        // One line for each definition named, plus the blank line that closes them. A part given
        // all 40000 definitions would fail here.
        EXPECT_EQ(part.definitions.count(u'\n'), links + 1);
        named += links;
    }
    // The last part holds the definitions themselves and whatever paragraphs came before them.
    EXPECT_EQ(named + parts.back().definitions.count(u'\n') - 1, 40000);
}

// Qt takes time with the square of a list's length: however short its items, a long list comes in parts
// of a few hundred items, and a numbered list's parts count the items before them.
TEST(MarkdownParts, ALongListComesInPartsOfAFewHundredItems) {
    for (const bool numbered : {false, true}) {
        SCOPED_TRACE(numbered ? "numbered" : "bullets");
        QString list = u"Steps:\n\n"_qs;
        // Numbering starts at 1, so the numbers written agree with the items' places in the list.
        for (int i = 1; i <= 5000; ++i)
            list += (numbered ? QString::number(i) + u". "_qs : u"- "_qs) + u"step "_qs + QString::number(i) +
                    u'\n';
        // The wanted length is far beyond the size of the list, so only the number of items can
        // cause a cut.
        const QList<MarkdownPart> parts = markdownParts(list, 1 << 30);
        ASSERT_GE(parts.size(), 5);
        qsizetype items = 0;
        for (const MarkdownPart& part : parts) {
            // Each item contains "step " exactly once, and the opening "Steps:" does not contain
            // it, so this counts items.
            const qsizetype inPart = part.text.count(u"step "_qs);
            EXPECT_LE(inPart, 513);
            // Compared before the part's own items are added, so `items` holds just those of
            // earlier parts. Bullets carry no numbers to continue and stay at 0.
            EXPECT_EQ(part.listItemsBefore, numbered ? items : 0);
            items += inPart;
        }
        // With the counts above, this shows that no item is lost or repeated at a cut.
        EXPECT_EQ(items, 5000);
    }
}
} // namespace
} // namespace tavrine
