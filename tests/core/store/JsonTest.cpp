/*
 * Checks the JSON writer byte for byte against a slow reference that builds the whole text first
 * and converts it to UTF-8 at the end. One table of awkward strings feeds both the single string
 * test and the array test. Arrays and objects are also compared with literal output, and an array
 * of valid strings is parsed back by Qt.
 */
#include "core/store/Json.h"

#include "QtPrinters.h"
#include "support/Utf16.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <initializer_list>
#include <iterator>

using namespace tavrine;

namespace {

// The JSON text of one string written as text and converted with toUtf8() afterwards: the bytes
// the columns held before the writer wrote UTF-8 itself.
QByteArray referenceString(const QString& text) {
    // The result stays UTF-16 until the end because the loop sees the two halves of a surrogate
    // pair separately. Converted one by one, each half would become "?"; side by side in the
    // string they form one character again.
    QString out = u"\""_qs;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += u"\\\""_qs;
            break;
        case u'\\':
            out += u"\\\\"_qs;
            break;
        case u'\n':
            out += u"\\n"_qs;
            break;
        case u'\r':
            out += u"\\r"_qs;
            break;
        case u'\t':
            out += u"\\t"_qs;
            break;
        case u'\b':
            out += u"\\b"_qs;
            break;
        case u'\f':
            out += u"\\f"_qs;
            break;
        default:
            if (c.unicode() < 0x20)
                out += u"\\u%1"_qs.arg(c.unicode(), 4, 16, QChar(u'0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out.toUtf8();
}

struct JsonCase {
    const char* name;
    QString text;
    QByteArray expected; // empty: only compared with the reference
};

// The row with a newline between two surrogate halves expects "?\n?" with the newline escaped:
// halves on either side of an escape must not be joined into a pair. The long row makes 9004
// bytes, 6000 for the accented letters, 3000 for the rest, two for the escape and two quotes.
const JsonCase jsonCases[] = {
    {"empty", u""_qs, "\"\""},
    {"plain", u"git status"_qs, "\"git status\""},
    {"escapes", u"a\"b\\c\nd\re\tf\bg\fh"_qs, "\"a\\\"b\\\\c\\nd\\re\\tf\\bg\\fh\""},
    {"other controls", fromUtf16({0x01, u'x', 0x1F, 0x7F}), "\"\\u0001x\\u001f\x7f\""},
    {"slash stays", u"a/b"_qs, "\"a/b\""},
    {"non-ASCII", u"caf\u00e9 \u65e5\u672c"_qs, "\"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\""},
    {"pair", u"\U0001F600"_qs, "\"\xf0\x9f\x98\x80\""},
    {"lone high", fromUtf16({u'a', 0xD800, u'b'}), "\"a?b\""},
    {"lone low first", fromUtf16({0xDC00, u'"'}), "\"?\\\"\""},
    {"high before escape", fromUtf16({0xD83D, u'\n', 0xDE00}), "\"?\\n?\""},
    {"replacement char", u"\ufffd"_qs, "\"\xef\xbf\xbd\""},
    {"long", QString(3000, u'\u00e9') + u"\n"_qs + QString(3000, u'x'), {}},
};

TEST(JsonWriterTest, StringsAreTheBytesOfTheTextFormConvertedToUtf8) {
    for (const JsonCase& c : jsonCases) {
        SCOPED_TRACE(c.name);
        // Starting with content shows that the writer appends and leaves what is there.
        QByteArray out = "prefix:";
        json::appendString(out, c.text);
        EXPECT_EQ(out, "prefix:" + referenceString(c.text));
        // An empty text still expects two quotes, so an empty expectation can stand for none
        // given.
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(out, "prefix:" + c.expected);
        }
    }
}

TEST(JsonWriterTest, ArraysAndObjectsAreCompactAndReadBack) {
    QStringList all;
    for (const JsonCase& c : jsonCases)
        all.append(c.text);
    // Unpaired surrogates are written as "?" and would not read back equal, so the round trip uses
    // well-formed strings only.
    const QStringList valid = {u"a"_qs, u"caf\u00e9"_qs, u"x\ny"_qs, u""_qs};
    const struct {
        const char* name;
        QStringList items;
        QByteArray expected;
    } arrays[] = {
        {"none", {}, "[]"},
        {"one", {u"ops"_qs}, "[\"ops\"]"},
        {"several", {u"a"_qs, u"b c"_qs, u""_qs}, "[\"a\",\"b c\",\"\"]"},
    };
    for (const auto& a : arrays) {
        SCOPED_TRACE(a.name);
        QByteArray out;
        json::appendStringArray(out, a.items);
        EXPECT_EQ(out, a.expected);
    }
    QByteArray out;
    json::appendStringArray(out, all);
    QByteArray reference = "[";
    // The comma goes before each item but the first.
    for (qsizetype i = 0; i < all.size(); ++i)
        reference += (i ? "," : "") + referenceString(all[i]);
    EXPECT_EQ(out, reference + "]");

    QByteArray text;
    json::appendStringArray(text, valid);
    EXPECT_EQ(QJsonDocument::fromJson(text).array().toVariantList(),
              QJsonArray::fromStringList(valid).toVariantList());

    QByteArray object;
    {
        // The inner scope ends the writer before the comparison, as the object has to be complete,
        // closing brace included, once the writer is destroyed.
        json::ObjectWriter writer(object);
        writer.field(u"label", u"Deploy \"prod\""_qs);
        writer.field(u"color", u"#3366ff"_qs);
    }
    EXPECT_EQ(object, "{\"label\":\"Deploy \\\"prod\\\"\",\"color\":\"#3366ff\"}");
    QByteArray empty;
    { json::ObjectWriter writer(empty); }
    EXPECT_EQ(empty, "{}");
}

} // namespace
