/*
 * Pins down the JSON layer at three points: parseJson turning text into a JsonValue, writeJson
 * turning it back, and typed reads through JsonObjectReader. Malformed text fails in the parser
 * with an empty coding path. A missing key, a wrong type or an out-of-range number fails only when
 * the reader is asked for it, with the key added to the path. Values that JSON cannot express are
 * refused as they are built, with EncodingError. The tests share no state.
 */
#include "sievemark/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace sievemark {
namespace {

using Kind = DecodingError::Kind;

TEST(Json, WritesKeysInOrderAndReadsBackTheSameBytes) {
    const std::string texts[] = {
        R"({"zeta":1,"alpha":[true,false,null],"mid":{"x":"y","a":-0.5e3}})",
        R"([])",
        R"({})",
        R"("caf\u00e9 \" \\ \n \t \u0001 /")",
        R"(-0)",
    };
    const std::string expected[] = {
        R"({"zeta":1,"alpha":[true,false,null],"mid":{"x":"y","a":-0.5e3}})",
        R"([])",
        R"({})",
        "\"caf\xC3\xA9 \\\" \\\\ \\n \\t \\u0001 /\"",
        R"(-0)",
    };
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(writeJson(parseJson(texts[i])), expected[i]);
    }
}

TEST(Json, BuildsValuesInInsertionOrder) {
    JsonValue object = JsonValue::object();
    object.set("b", JsonValue::integer(std::numeric_limits<std::int64_t>::min()));
    object.set("a", JsonValue::number(1.0));
    object.set("c", JsonValue::number(0.003));
    object.set("b", JsonValue::boolean(false)); // replaces in place
    JsonValue list = JsonValue::array();
    list.append(JsonValue::string("\xF0\x9F\x98\x80"));
    list.append(JsonValue());
    object.set("list", std::move(list));
    // Key b keeps the first place although its value was set again later, and the double 1.0 is
    // written without a fraction.
    EXPECT_EQ(writeJson(object), "{\"b\":false,\"a\":1,\"c\":0.003,\"list\":[\"\xF0\x9F\x98\x80\",null]}");
}

TEST(Json, RefusesValuesWithoutJsonForm) {
    EXPECT_THROW(JsonValue::number(std::nan("")), EncodingError);
    EXPECT_THROW(JsonValue::number(-std::numeric_limits<double>::infinity()), EncodingError);
    EXPECT_THROW(JsonValue::string("ab\xFF"), EncodingError);
    JsonValue object = JsonValue::object();
    EXPECT_THROW(object.set("\xC0\xAF", JsonValue()), EncodingError);
    EXPECT_THROW((void)object.asString(), std::logic_error);
}

TEST(Json, ParsesEscapesAndSurrogatePairs) {
    const JsonValue value = parseJson(R"(["\ud83d\ude00", "\u0000x", "\/", "\b\f\r"])");
    ASSERT_EQ(value.items().size(), 4u);
    EXPECT_EQ(value.items()[0].asString(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(value.items()[1].asString(), std::string("\0x", 2));
    EXPECT_EQ(value.items()[2].asString(), "/");
    EXPECT_EQ(value.items()[3].asString(), "\b\f\r");
    EXPECT_EQ(writeJson(value), R"(["😀","\u0000x","/","\b\f\r"])");
}

TEST(Json, RejectsMalformedText) {
    // The byte sequences break UTF-8 in different ways: C0 AF is overlong, ED A0 80 encodes the
    // surrogate U+D800, F4 90 80 80 is U+110000, just past the last code point, and E2 82 stops
    // one byte short. The last entry passes its length, 4, so that the trailing NUL reaches the
    // parser.
    const std::string inputs[] = {
        "",
        " ",
        "{",
        "[1,]",
        R"({"a":1,})",
        "01",
        "1.",
        ".5",
        "-",
        "+1",
        "1e",
        "1e+",
        "nul",
        "tru",
        "NaN",
        "Infinity",
        R"("abc)",
        R"("\x")",
        R"("\u12")",
        R"("\ud800")",
        R"("\udc00")",
        R"("\ud800\u0041")",
        "\"\x01\"",
        "\"\xFF\"",
        "\"\xC0\xAF\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",
        "\"\xE2\x82\"",
        R"({"a":1,"a":2})",
        "1 2",
        "\xEF\xBB\xBF{}",
        "// c\n1",
        "[1]x",
        "{1:2}",
        R"({"a" 1})",
        "[1 2]",
        "'a'",
        std::string("[1]\0", 4),
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        try {
            (void)parseJson(input);
            ADD_FAILURE() << "parsed";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), Kind::dataCorrupted);
            EXPECT_TRUE(error.codingPath().empty());
            // rfind with start position 0 can match only at the very beginning, which makes this a
            // prefix test.
            EXPECT_EQ(error.description().rfind("The given data was not valid JSON: ", 0), 0u)
                << error.description();
        }
    }
}

TEST(Json, ErrorNamesTheByteOffset) {
    try {
        (void)parseJson(R"({"a":[1,2,}]})");
        FAIL();
    } catch (const DecodingError& error) {
        // Offsets count from zero: the text before the stray brace fills bytes 0 to 9.
        EXPECT_EQ(error.description(), "The given data was not valid JSON: unexpected character at byte 10.");
    }
    try {
        (void)parseJson(R"({"k":1, "k":2})");
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.description(),
                  "The given data was not valid JSON: duplicate key \"k\" in the object at byte 0.");
    }
}

TEST(Json, CapsNestingDepth) {
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_NO_THROW((void)parseJson(nested(kMaxJsonNestingDepth)));
    EXPECT_THROW((void)parseJson(nested(kMaxJsonNestingDepth + 1)), DecodingError);
    // A million levels must end in an error and not in an exhausted call stack, so the limit has
    // to act on the way down, before any closing bracket is seen.
    EXPECT_THROW((void)parseJson(std::string(1000000, '[')), DecodingError);
    std::string objects;
    // The <= opens kMaxJsonNestingDepth + 1 objects, closed by as many braces below, so depth is
    // the only thing wrong with the text.
    for (std::size_t i = 0; i <= kMaxJsonNestingDepth; ++i)
        objects += R"({"a":)";
    EXPECT_THROW((void)parseJson(objects + "1" + std::string(kMaxJsonNestingDepth + 1, '}')), DecodingError);
}

// Reads the value under key "v" of {"v": <literal>}.
JsonValue wrapped(const std::string& literal) {
    // Returns the whole object, so callers still need a JsonObjectReader to reach "v". The literal
    // is pasted as it stands; a string has to bring its own quotes.
    return parseJson(R"({"v":)" + literal + "}");
}

TEST(Json, IntegersMustBeExactAndInRange) {
    struct Case {
        const char* literal;
        std::int64_t value;
    };
    // Wholeness is judged after the exponent is applied: 100e-2 is 1, and 92233720368547758070e-1
    // is accepted although its digits alone exceed 64 bits. Zero stays zero under any exponent, so
    // the huge one must not count as overflow.
    const Case accepted[] = {
        {"3", 3},
        {"3.0", 3},
        {"3e2", 300},
        {"0.5e1", 5},
        {"100e-2", 1},
        {"-0", 0},
        {"0e99999999999999999999", 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"92233720368547758070e-1", std::numeric_limits<std::int64_t>::max()},
        {"0.001e3", 1},
    };
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.literal);
        const JsonValue value = wrapped(c.literal);
        EXPECT_EQ(JsonObjectReader(value, {}).integer("v"), c.value);
    }
    struct Rejected {
        const char* literal;
        Kind kind;
    };
    // A fraction is a typeMismatch, a whole number out of range is dataCorrupted.
    // 4503599627370496.5 is 2^52 + 0.5, where doubles are 1 apart, so a check made after
    // conversion to double would see a whole number.
    const Rejected rejected[] = {
        {"1.5", Kind::typeMismatch},
        {"1e-2", Kind::typeMismatch},
        {"4503599627370496.5", Kind::typeMismatch}, // reads as a whole double, but is not whole
        {"9223372036854775808", Kind::dataCorrupted},
        {"-9223372036854775809", Kind::dataCorrupted},
        {"1e19", Kind::dataCorrupted},
        {"1e99999999999999999999999", Kind::dataCorrupted},
        {"\"3\"", Kind::typeMismatch},
        {"true", Kind::typeMismatch},
        {"null", Kind::valueNotFound},
    };
    for (const Rejected& r : rejected) {
        SCOPED_TRACE(r.literal);
        const JsonValue value = wrapped(r.literal);
        try {
            (void)JsonObjectReader(value, {}).integer("v");
            ADD_FAILURE() << "accepted";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), r.kind);
            EXPECT_EQ(error.codingPath(), CodingPath{"v"});
        }
    }
}

TEST(Json, DoublesReadExactlyAndRefuseOverflow) {
    // Parsing accepts 1e400, since the range of a double is checked only when d is read as a
    // number.
    const JsonValue value = parseJson(R"({"a":0.1,"b":1e-400,"c":-1e-400,"d":1e400,"e":12,"f":-1e308})");
    const JsonObjectReader reader(value, {"root"});
    EXPECT_EQ(reader.number("a"), 0.1);
    EXPECT_EQ(reader.number("b"), 0.0);
    // -1e-400 underflows to negative zero, which compares equal to 0.0, so only the sign bit can
    // show that the sign survived.
    EXPECT_TRUE(std::signbit(reader.number("c")));
    EXPECT_EQ(reader.number("e"), 12.0);
    EXPECT_EQ(reader.number("f"), -1e308);
    try {
        (void)reader.number("d");
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), Kind::dataCorrupted);
        EXPECT_EQ(error.description(), "The number 1e400 for key \"d\" does not fit in a double.");
        EXPECT_EQ(error.codingPathText(), "root.d");
        EXPECT_STREQ(error.what(), "root.d: The number 1e400 for key \"d\" does not fit in a double.");
    }
}

TEST(Json, ReaderErrorsNameKeyAndPath) {
    const JsonValue value = parseJson(R"({"s":"x","n":null,"o":{"deep":[]},"b":1})");
    const JsonObjectReader reader(value, {"outer"});
    struct Case {
        std::function<void()> read;
        Kind kind;
        const char* path;
        const char* description;
    };
    // The lambdas delay each read until the try block below. Nested reads extend the path, as in
    // outer.o.deep, while the description names only the last key. In the final case the
    // constructor itself throws, before there is a key to name.
    const Case cases[] = {
        {[&] { (void)reader.number("missing"); }, Kind::keyNotFound, "outer.missing",
         "No value associated with key \"missing\"."},
        {[&] { (void)reader.number("s"); }, Kind::typeMismatch, "outer.s",
         "Expected a number for key \"s\" but found a string."},
        {[&] { (void)reader.string("n"); }, Kind::valueNotFound, "outer.n",
         "Expected a string for key \"n\" but found null."},
        {[&] { (void)reader.object("o").object("deep"); }, Kind::typeMismatch, "outer.o.deep",
         "Expected an object for key \"deep\" but found an array."},
        {[&] { (void)reader.optionalBoolean("b"); }, Kind::typeMismatch, "outer.b",
         "Expected a boolean for key \"b\" but found a number."},
        {[&] { (void)JsonObjectReader(parseJson("[]"), {}); }, Kind::typeMismatch, "",
         "Expected an object but found an array."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        try {
            c.read();
            ADD_FAILURE() << "read succeeded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.codingPathText(), c.path);
            EXPECT_EQ(error.description(), c.description);
        }
    }
    // For an optional read, null and absence both mean no value; a wrong type still throws, as the
    // case for b shows.
    EXPECT_EQ(reader.optionalBoolean("n"), std::nullopt);
    EXPECT_EQ(reader.optionalBoolean("absent"), std::nullopt);
}

} // namespace
} // namespace sievemark
