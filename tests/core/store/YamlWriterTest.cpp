/*
 * Checks what dump() makes of a Value tree, first against exact bytes for layout, quoting, literal
 * blocks and folding, then by reading the output back through load(). The exact tests pin one
 * spelling. The round trip leaves the style open and asks that each text come back as text with
 * the same units, from output that is pure ASCII.
 */
#include "core/store/YamlWriter.h"
#include "core/store/YamlReader.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tavrine;
using namespace tavrine::yaml;

namespace {

// Reads up to the terminating zero, so a text with a zero unit inside cannot be given this way.
Value text(const char16_t* value) {
    return Value::text(QString::fromUtf16(value));
}

TEST(YamlWriterTest, WritesBlockStyleWithSortedKeysAndQuotesOnlyWhereNeeded) {
    const Value document = Value::mapping({
        {u"type"_qs, text(u"command")},
        {u"name"_qs, text(u"Repo: Status")},
        {u"bug_id"_qs, text(u"4711")},
        {u"tags"_qs, Value::list({text(u"repo"), text(u"yes"), text(u"1.0")})},
        {u"display"_qs, Value::mapping({{u"label"_qs, text(u"L")}, {u"color"_qs, text(u"#ff0000")}})},
        {u"commands"_qs,
         Value::list({Value::mapping({{u"name"_qs, text(u"x")}, {u"command"_qs, text(u"ls")}})})},
        {u"description"_qs, text(u"Caf\u00e9 \U0001F600")},
    });
    // Keys go in unsorted and come out sorted, in nested mappings too. Quotes keep a text from
    // changing its meaning: bare 4711, yes and 1.0 could read as a number, a boolean and a float,
    // a colon with a space would end a key, and a leading # would start a comment. Characters
    // beyond ASCII take double quotes, the only style with escapes.
    EXPECT_EQ(dump(document), QByteArray("bug_id: '4711'\n"
                                         "commands:\n"
                                         "- command: ls\n"
                                         "  name: x\n"
                                         "description: \"Caf\\xE9 \\U0001F600\"\n"
                                         "display:\n"
                                         "  color: '#ff0000'\n"
                                         "  label: L\n"
                                         "name: 'Repo: Status'\n"
                                         "tags:\n"
                                         "- repo\n"
                                         "- 'yes'\n"
                                         "- '1.0'\n"
                                         "type: command\n"));
}

TEST(YamlWriterTest, MultiLineTextIsALiteralBlockUnlessItHoldsATab) {
    EXPECT_EQ(dump(Value::mapping({{u"script"_qs, text(u"echo a\necho b")}})),
              QByteArray("script: |-\n  echo a\n  echo b\n"));
    EXPECT_EQ(dump(Value::mapping({{u"script"_qs, text(u"echo\ta\necho b")}})),
              QByteArray("script: \"echo\\ta\\necho b\"\n"));
}

TEST(YamlWriterTest, FoldsLongTextAtEightyColumns) {
    const QString words = QString(u"word "_qs).repeated(20).trimmed();
    // A line may run past the width: fifteen words end at column 6 + 74 = 80, which is not yet
    // beyond it, so the sixteenth still follows and the break falls at the next space, after
    // column 85.
    EXPECT_EQ(
        dump(Value::mapping({{u"long"_qs, Value::text(words)}})),
        QByteArray("long: word word word word word word word word word word word word word word word word\n"
                   "  word word word word\n"));
}

// Whatever the writer emits, the reader gives back as the same text.
class YamlRoundTripTest : public ::testing::TestWithParam<const char16_t*> {};

TEST_P(YamlRoundTripTest, TextReadsBackUnchanged) {
    const QString original = QString::fromUtf16(GetParam());
    const QByteArray written = dump(
        Value::mapping({{u"k"_qs, Value::text(original)}, {u"l"_qs, Value::list({Value::text(original)})}}));
    const Document document = load(written);
    ASSERT_NE(document.root(), nullptr) << written.toStdString();
    const Node* value = document.root()->find(u"k");
    ASSERT_NE(value, nullptr);
    // Checked apart from the units, so that a yes or 0x1F read as another type fails even if its
    // characters match.
    EXPECT_TRUE(value->isText()) << written.toStdString();
    EXPECT_EQ(value->text, original) << written.toStdString();
    EXPECT_EQ(document.root()->find(u"l")->children.at(0)->text, original);
    // Without the cast, a byte such as 0xE9 is negative where char is signed and would pass the
    // comparison.
    EXPECT_TRUE(std::all_of(written.begin(), written.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    })) << "output is ASCII";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, YamlRoundTripTest,
    ::testing::Values(u"plain", u"yes", u"No", u"~", u"null", u"", u"0x1F", u"08", u"1:30", u"1e5", u".inf",
                      u"2024-05-01", u"2024-05-01 10:30:00", u"<<", u"=", u"a: b", u"#hash", u"- dash",
                      u"? q", u"*star", u"&amp", u"!bang", u"%percent", u"@at", u"`tick", u"|", u">",
                      u"'single'", u"\"double\"", u"back\\slash", u"  leading", u"trailing  ", u"two\nlines",
                      u"trailing\n", u"line ends with space \nnext", u"tab\there", u"cr\rhere",
                      u"crlf\r\nhere", u"nel\u0085x", u"ls\u2028ps\u2029", u"Caf\u00e9", u"\U0001F600 emoji",
                      u"bell\u0007", u"---", u"...",
                      u"a very long text with many words that the emitter folds onto continuation lines at "
                      u"spaces once it passes the line width of eighty columns, twice even"));

} // namespace
