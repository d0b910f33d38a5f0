/*
 * Parses JSON text into a `JsonValue` tree, writes a tree back as text, and reads typed fields out
 * of one. A number stays the literal text it was read as until `JsonObjectReader` is asked for a
 * double or an integer, so parsing loses no precision and range is judged against the requested
 * type. The writer checks nothing itself: the factories, `set` and the parser refuse invalid UTF-8
 * and non-finite numbers before they enter a tree. Objects keep their members in order with unique
 * keys, because `set` replaces and the parser rejects duplicates. Malformed text is reported by
 * byte offset, a wrong or missing field by its path of keys.
 */
#include "sievemark/Json.h"

#include "sievemark/DoubleText.h"
#include "sievemark/Utf8Decoding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace sievemark {

namespace {

// Longer keys and number texts are shortened in messages, at a character boundary.
constexpr std::size_t kMaxQuotedBytes = 64;

// The cut moves back while the byte at it is a continuation byte. With a two-byte character at
// offsets 63 and 64, `end` drops to 63 and the character is left out whole. The dots come on top,
// so the result can reach 67 bytes.
std::string shortened(std::string_view text) {
    if (text.size() <= kMaxQuotedBytes)
        return std::string(text);
    std::size_t end = kMaxQuotedBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end)) + "...";
}

// Keys are joined as they are, and a dot inside a key is not escaped, so the text suits messages
// and cannot be split back into a path.
std::string joinedPath(const CodingPath& path) {
    std::string text;
    for (const std::string& key : path) {
        if (!text.empty())
            text += '.';
        text += key;
    }
    return text;
}

// The phrases carry their article because they are placed directly after "but found". The last
// return is reached only by a value outside the enumerators.
const char* typeName(JsonValue::Type type) {
    switch (type) {
    case JsonValue::Type::null:
        return "null";
    case JsonValue::Type::boolean:
        return "a boolean";
    case JsonValue::Type::number:
        return "a number";
    case JsonValue::Type::string:
        return "a string";
    case JsonValue::Type::array:
        return "an array";
    case JsonValue::Type::object:
        return "an object";
    }
    return "a value";
}

// A JSON number literal taken apart: value = sign * digits * 10^exponent, with digits free of leading and
// trailing zeros (empty for zero). The exponent saturates far beyond any double, so it cannot overflow.
struct DecimalParts {
    bool negative = false;
    // Empty means zero, and then the exponent says nothing about the value.
    std::string digits;
    std::int64_t exponent = 0;
};

// Reading stops adding exponent digits once this limit is reached, so the value stays below about
// ten times 2^40, far from overflowing 64 bits.
constexpr std::int64_t kExponentLimit = std::int64_t{1} << 40;

// Expects a literal that `parseNumber` has already checked; other characters would be taken for
// digits. "-12.50e3" collects the digits 1250 with two of them in the fraction, giving exponent 3
// - 2 = 1. Dropping the trailing zero leaves 125 and exponent 2, which is -12500.
DecimalParts decimalParts(std::string_view literal) {
    DecimalParts parts;
    std::size_t i = 0;
    if (i < literal.size() && literal[i] == '-') {
        parts.negative = true;
        ++i;
    }
    std::int64_t fractionDigits = 0;
    bool inFraction = false;
    for (; i < literal.size() && literal[i] != 'e' && literal[i] != 'E'; ++i) {
        const char c = literal[i];
        if (c == '.') {
            inFraction = true;
            continue;
        }
        if (inFraction && fractionDigits < kExponentLimit)
            ++fractionDigits;
        // Leading zeros carry no value; in the fraction they still count towards the exponent above.
        if (c != '0' || !parts.digits.empty())
            parts.digits += c;
    }
    std::int64_t exponent = 0;
    if (i < literal.size()) {
        ++i; // 'e' or 'E'
        bool negativeExponent = false;
        if (i < literal.size() && (literal[i] == '+' || literal[i] == '-')) {
            negativeExponent = literal[i] == '-';
            ++i;
        }
        for (; i < literal.size(); ++i)
            if (exponent < kExponentLimit)
                exponent = exponent * 10 + (literal[i] - '0');
        if (negativeExponent)
            exponent = -exponent;
    }
    // Treating the digits as a whole number moves the point right by the length of the fraction,
    // which the exponent has to make up for.
    parts.exponent = exponent - fractionDigits;
    // Each zero removed raises the exponent by one, so the value is unchanged: 1.50 becomes 15
    // with -1, and 100 becomes 1 with 2. `exactInteger` depends on this to recognise fractions by
    // the exponent's sign alone.
    while (!parts.digits.empty() && parts.digits.back() == '0') {
        parts.digits.pop_back();
        ++parts.exponent;
    }
    return parts;
}

// The two failures are kept apart because the reader reports a fraction as a type mismatch and an
// oversized number as corrupted data.
enum class IntegerStatus { ok, fractional, outOfRange };

// Works on the decimal digits rather than through a double, so 9007199254740993 stays exact. The
// notation doesn't matter: 2.0 and 1e3 count as integers. On failure `value` is left at 0.
IntegerStatus exactInteger(std::string_view literal, std::int64_t& value) {
    const DecimalParts parts = decimalParts(literal);
    value = 0;
    // Zero is accepted in any spelling, including -0 and 0e999, before the exponent is looked at.
    if (parts.digits.empty())
        return IntegerStatus::ok;
    // The last digit is not zero, so a negative exponent means a real fraction: 12.5 is 125 with
    // exponent -1.
    if (parts.exponent < 0)
        return IntegerStatus::fractional;
    // 19 digits stay below 10^19 < 2^64, so the accumulation below cannot wrap.
    if (static_cast<std::int64_t>(parts.digits.size()) + parts.exponent > 19)
        return IntegerStatus::outOfRange;
    std::uint64_t magnitude = 0;
    for (const char digit : parts.digits)
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(digit - '0');
    // There is at least one digit, so the limit of 19 allows at most 18 rounds here.
    for (std::int64_t i = 0; i < parts.exponent; ++i)
        magnitude *= 10;
    constexpr std::uint64_t maxPositive =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // The negative side reaches one further, to 2^63, so each sign has its own limit.
    if (parts.negative) {
        if (magnitude > maxPositive + 1)
            return IntegerStatus::outOfRange;
        // -(2^63) has no positive counterpart, so negate in unsigned arithmetic.
        value = magnitude == maxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                             : -static_cast<std::int64_t>(magnitude);
    } else {
        if (magnitude > maxPositive)
            return IntegerStatus::outOfRange;
        value = static_cast<std::int64_t>(magnitude);
    }
    return IntegerStatus::ok;
}

// False when the number lies beyond the largest double; a number too small for a double reads as zero.
bool doubleFromLiteral(std::string_view literal, double& value) {
    // The whole literal must be consumed, or a valid start followed by other text would pass as a
    // number.
    const auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    if (error == std::errc{} && end == literal.data() + literal.size())
        return true;
    if (error != std::errc::result_out_of_range)
        return false;
    // An out-of-range error leaves `value` untouched and does not tell too large from too small,
    // so the literal's magnitude decides.
    const DecimalParts parts = decimalParts(literal);
    const std::int64_t leadingDigitExponent =
        parts.exponent + static_cast<std::int64_t>(parts.digits.size()) - 1;
    // The sign of the leading digit's power of ten is enough, since only extreme numbers get here.
    // 12e400 has 400 + 2 - 1 = 401 and is refused; 1e-400 has -400 and becomes zero.
    if (leadingDigitExponent >= 0)
        return false;
    // The sign survives on a zero result.
    value = parts.negative ? -0.0 : 0.0;
    return true;
}

// Escapes the quote, the backslash and control characters below 0x20, and copies all other bytes.
// Multi-byte characters therefore pass through unchanged, which gives valid JSON only because the
// text was checked when it entered the tree.
void writeString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // Plain `char` may be signed; bytes from 0x80 up would then be negative and fall under the
        // control character test below.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0x0F];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Appends compact JSON with no white space, members in their stored order. It calls itself for
// each nested value, so the recursion is as deep as the tree.
void writeValue(std::string& out, const JsonValue& value) {
    switch (value.type()) {
    case JsonValue::Type::null:
        out += "null";
        return;
    case JsonValue::Type::boolean:
        out += value.asBoolean() ? "true" : "false";
        return;
    case JsonValue::Type::number:
        // The stored text is copied as it is, so a number read as 1.50 is written as 1.50 again.
        out += value.numberText();
        return;
    case JsonValue::Type::string:
        writeString(out, value.asString());
        return;
    case JsonValue::Type::array: {
        out += '[';
        bool first = true;
        for (const JsonValue& item : value.items()) {
            if (!first)
                out += ',';
            first = false;
            writeValue(out, item);
        }
        out += ']';
        return;
    }
    case JsonValue::Type::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.members()) {
            if (!first)
                out += ',';
            first = false;
            writeString(out, key);
            out += ':';
            writeValue(out, member);
        }
        out += '}';
        return;
    }
    }
}

// Run before a string or key enters a tree, which is what lets `writeString` copy bytes unchecked.
// `what` is a noun phrase that completes the message.
void requireValidUtf8(std::string_view text, const char* what) {
    if (!isValidUtf8(text))
        throw EncodingError(std::string("Cannot write ") + what + " as JSON: it is not valid UTF-8.");
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

DecodingError::DecodingError(Kind kind, CodingPath codingPath, std::string description)
    : kind_(kind)
    , codingPath_(std::move(codingPath))
    , description_(std::move(description)) {
    // Built from the members, because the parameters were moved from in the initializer list. Path
    // a, b gives "a.b: " before the description; an empty path adds no prefix.
    message_ = codingPath_.empty() ? description_ : joinedPath(codingPath_) + ": " + description_;
}

std::string DecodingError::codingPathText() const {
    return joinedPath(codingPath_);
}

EncodingError::EncodingError(std::string description)
    : description_(std::move(description)) {}

// ---------------------------------------------------------------------------------------------------------------

JsonValue JsonValue::boolean(bool value) {
    JsonValue result;
    result.storage_ = value;
    return result;
}

JsonValue JsonValue::integer(std::int64_t value) {
    JsonValue result;
    // Held as text like a parsed number, so all 64-bit values survive without passing through a
    // double.
    result.storage_ = Number{std::to_string(value)};
    return result;
}

JsonValue JsonValue::number(double value) {
    // JSON has no spelling for infinity or NaN, so they are refused here and the writer never
    // meets them.
    if (!std::isfinite(value))
        throw EncodingError("Cannot write the number " + doubleText(value) +
                            " as JSON: JSON numbers are finite.");
    JsonValue result;
    result.storage_ = Number{doubleJsonText(value)};
    return result;
}

JsonValue JsonValue::string(std::string value) {
    // Must come before the move below, which would leave nothing to check.
    requireValidUtf8(value, "a string");
    JsonValue result;
    result.storage_ = std::move(value);
    return result;
}

JsonValue JsonValue::array() {
    JsonValue result;
    result.storage_ = Array{};
    return result;
}

JsonValue JsonValue::object() {
    JsonValue result;
    result.storage_ = Object{};
    return result;
}

JsonValue::Type JsonValue::type() const {
    // The cases are the positions of the alternatives in `storage_`, so adding or reordering an
    // alternative means changing them too. Index 0 falls to the default and reads as null.
    switch (storage_.index()) {
    case 1:
        return Type::boolean;
    case 2:
        return Type::number;
    case 3:
        return Type::string;
    case 4:
        return Type::array;
    case 5:
        return Type::object;
    default:
        return Type::null;
    }
}

bool JsonValue::asBoolean() const {
    // Asking for the wrong type is the caller's mistake and throws `std::logic_error`, whereas
    // unsuitable input data is reported as a `DecodingError`. The accessors below follow the same
    // rule, and those returning a reference point into this value.
    if (const bool* value = std::get_if<bool>(&storage_))
        return *value;
    throw std::logic_error("JSON value is not a boolean");
}

const std::string& JsonValue::numberText() const {
    if (const Number* value = std::get_if<Number>(&storage_))
        return value->text;
    throw std::logic_error("JSON value is not a number");
}

const std::string& JsonValue::asString() const {
    if (const std::string* value = std::get_if<std::string>(&storage_))
        return *value;
    throw std::logic_error("JSON value is not a string");
}

const std::vector<JsonValue>& JsonValue::items() const {
    if (const Array* value = std::get_if<Array>(&storage_))
        return *value;
    throw std::logic_error("JSON value is not an array");
}

const std::vector<JsonValue::Member>& JsonValue::members() const {
    if (const Object* value = std::get_if<Object>(&storage_))
        return *value;
    throw std::logic_error("JSON value is not an object");
}

const JsonValue* JsonValue::find(std::string_view key) const {
    // A value that is not an object gives null just as a missing key does. The result points into
    // the member list, so a later `set` that adds a member can leave it dangling.
    const Object* object = std::get_if<Object>(&storage_);
    if (object == nullptr)
        return nullptr;
    for (const auto& [name, value] : *object)
        if (name == key)
            return &value;
    return nullptr;
}

void JsonValue::append(JsonValue value) {
    Array* array = std::get_if<Array>(&storage_);
    // A null value is not turned into an array; start from `JsonValue::array()`.
    if (array == nullptr)
        throw std::logic_error("JSON value is not an array");
    array->push_back(std::move(value));
}

void JsonValue::set(std::string key, JsonValue value) {
    Object* object = std::get_if<Object>(&storage_);
    if (object == nullptr)
        throw std::logic_error("JSON value is not an object");
    // Checked before the object is touched, so a rejected key leaves it unchanged.
    requireValidUtf8(key, "an object key");
    // An existing key keeps its place and only its value is replaced, which keeps keys unique. The
    // scan is linear, so filling an object takes quadratic time in its number of members.
    for (auto& [name, existing] : *object)
        if (name == key) {
            existing = std::move(value);
            return;
        }
    object->emplace_back(std::move(key), std::move(value));
}

std::string writeJson(const JsonValue& value) {
    std::string out;
    writeValue(out, value);
    return out;
}

// ---------------------------------------------------------------------------------------------------------------

class JsonParser {
public:
    // Keeps only a view, so the text must outlive the parser. The values it returns own copies of
    // their strings and do not depend on the text.
    explicit JsonParser(std::string_view text)
        : text_(text) {}

    // Accepts exactly one value, with white space allowed on both sides; "1 2" fails at the 2.
    JsonValue parseDocument() {
        skipWhitespace();
        if (atEnd())
            fail("the text holds no value");
        JsonValue value = parseValue(0);
        skipWhitespace();
        if (!atEnd())
            fail("unexpected text after the value");
        return value;
    }

private:
    std::string_view text_;
    // Index of the next unread byte. Each parse function starts with it on the first byte of its
    // construct and leaves it just past the last one.
    std::size_t pos_ = 0;

    // Takes an explicit offset so that an error can point to where an escape or object began
    // rather than where the trouble was noticed. The path is empty, because syntax errors are
    // located by byte.
    [[noreturn]] void failAt(std::size_t offset, const std::string& what) const {
        throw DecodingError(DecodingError::Kind::dataCorrupted, {},
                            "The given data was not valid JSON: " + what + " at byte " +
                                std::to_string(offset) + ".");
    }
    [[noreturn]] void fail(const std::string& what) const { failAt(pos_, what); }

    bool atEnd() const { return pos_ >= text_.size(); }
    // The '\0' at the end lets callers compare without a bounds check. A NUL byte in the text
    // looks the same, so `atEnd` decides which message applies.
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }

    void skipWhitespace() {
        while (!atEnd() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }

    // Near the end `substr` returns what is left, so "tru" simply fails to compare equal. Letters
    // directly after a literal are not examined here: "truex" is refused by the caller, which
    // expects a separator or the end.
    void expectLiteral(std::string_view literal) {
        if (text_.substr(pos_, literal.size()) != literal)
            fail("invalid literal");
        pos_ += literal.size();
    }

    // `depth` counts the containers around this value. Starting from 0, the outermost array or
    // object is level 1, and siblings share the same level.
    JsonValue parseValue(std::size_t depth) {
        switch (peek()) {
        case '{':
            return parseObject(depth + 1);
        case '[':
            return parseArray(depth + 1);
        case '"': {
            JsonValue value;
            // Stored directly instead of through `JsonValue::string`, since `parseString` has
            // already verified the UTF-8.
            value.storage_ = parseString();
            return value;
        }
        case 't':
            expectLiteral("true");
            return JsonValue::boolean(true);
        case 'f':
            expectLiteral("false");
            return JsonValue::boolean(false);
        case 'n':
            expectLiteral("null");
            return JsonValue();
        default:
            if (peek() == '-' || (peek() >= '0' && peek() <= '9'))
                return parseNumber();
            if (atEnd())
                fail("unexpected end of the text");
            fail("unexpected character");
        }
    }

    void checkDepth(std::size_t depth) const {
        // Called before a container reads its contents. As parsing is recursive, this limit is
        // also what bounds the use of the stack; exactly `kMaxJsonNestingDepth` levels are still
        // accepted.
        if (depth > kMaxJsonNestingDepth)
            fail("arrays and objects nest deeper than " + std::to_string(kMaxJsonNestingDepth) + " levels");
    }

    JsonValue parseArray(std::size_t depth) {
        checkDepth(depth);
        ++pos_; // '['
        JsonValue::Array items;
        skipWhitespace();
        // The empty array is handled apart so that the loop can demand a value after each comma:
        // in "[1,]" `parseValue` meets the ']' and fails.
        if (peek() == ']') {
            ++pos_;
            JsonValue value;
            value.storage_ = std::move(items);
            return value;
        }
        while (true) {
            skipWhitespace();
            items.push_back(parseValue(depth));
            skipWhitespace();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == ']') {
                ++pos_;
                break;
            }
            fail(atEnd() ? "unexpected end of the text in an array" : "expected ',' or ']'");
        }
        JsonValue value;
        value.storage_ = std::move(items);
        return value;
    }

    JsonValue parseObject(std::size_t depth) {
        checkDepth(depth);
        // Remembered because a duplicate key is found only once the whole object has been read,
        // and the error points to its opening brace.
        const std::size_t start = pos_;
        ++pos_; // '{'
        JsonValue::Object members;
        skipWhitespace();
        if (peek() == '}') {
            ++pos_;
        } else {
            while (true) {
                skipWhitespace();
                // This also refuses a trailing comma, since after one the next byte must open
                // another key.
                if (peek() != '"')
                    fail(atEnd() ? "unexpected end of the text in an object" : "expected a string key");
                std::string key = parseString();
                skipWhitespace();
                if (peek() != ':')
                    fail("expected ':'");
                ++pos_;
                skipWhitespace();
                JsonValue member = parseValue(depth);
                members.emplace_back(std::move(key), std::move(member));
                skipWhitespace();
                if (peek() == ',') {
                    ++pos_;
                    continue;
                }
                if (peek() == '}') {
                    ++pos_;
                    break;
                }
                fail(atEnd() ? "unexpected end of the text in an object" : "expected ',' or '}'");
            }
        }
        rejectDuplicateKeys(members, start);
        JsonValue value;
        value.storage_ = std::move(members);
        return value;
    }

    // A duplicate key would make the object mean different things to different readers.
    void rejectDuplicateKeys(const JsonValue::Object& members, std::size_t objectStart) const {
        if (members.size() < 2)
            return;
        std::vector<std::string_view> keys;
        keys.reserve(members.size());
        for (const auto& member : members)
            keys.emplace_back(member.first);
        std::sort(keys.begin(), keys.end());
        const auto duplicate = std::adjacent_find(keys.begin(), keys.end());
        if (duplicate != keys.end())
            failAt(objectStart, "duplicate key \"" + shortened(*duplicate) + "\" in the object");
    }

    unsigned hexDigit() {
        if (atEnd())
            fail("unexpected end of the text in a \\u escape");
        const char c = text_[pos_];
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            fail("invalid hexadecimal digit in a \\u escape");
        // Advances only past a valid digit, so an error reports the offending character's own
        // offset.
        ++pos_;
        return digit;
    }

    unsigned hexQuad() {
        // Most significant digit first: "00e9" builds 0x0, 0x0, 0xE, 0xE9. A missing or invalid
        // digit has already thrown in `hexDigit`.
        unsigned value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 4) | hexDigit();
        return value;
    }

    std::string parseString() {
        ++pos_; // opening quote
        std::string out;
        while (true) {
            if (atEnd())
                fail("unexpected end of the text in a string");
            // Compared as unsigned, so that bytes from 0x80 up are not mistaken for control
            // characters where `char` is signed.
            const auto byte = static_cast<unsigned char>(text_[pos_]);
            if (byte == '"') {
                ++pos_;
                return out;
            }
            if (byte == '\\') {
                parseEscape(out);
                continue;
            }
            if (byte < 0x20)
                fail("unescaped control character in a string");
            if (byte < 0x80) {
                out += static_cast<char>(byte);
                ++pos_;
                continue;
            }
            // A zero length marks an invalid sequence. A valid one is copied whole, and `pos_`
            // lands on the next character, never inside one.
            const std::size_t length = validUtf8SequenceLength(text_, pos_);
            if (length == 0)
                fail("invalid UTF-8 in a string");
            out.append(text_.substr(pos_, length));
            pos_ += length;
        }
    }

    void parseEscape(std::string& out) {
        // Errors about the escape as a whole point to its backslash, though `pos_` may have moved
        // several bytes on by then.
        const std::size_t escapeStart = pos_;
        ++pos_; // backslash
        if (atEnd())
            fail("unexpected end of the text in a string");
        const char c = text_[pos_++];
        switch (c) {
        case '"':
            out += '"';
            return;
        case '\\':
            out += '\\';
            return;
        case '/':
            out += '/';
            return;
        case 'b':
            out += '\b';
            return;
        case 'f':
            out += '\f';
            return;
        case 'n':
            out += '\n';
            return;
        case 'r':
            out += '\r';
            return;
        case 't':
            out += '\t';
            return;
        case 'u':
            break;
        default:
            failAt(escapeStart, "invalid escape sequence");
        }
        unsigned unit = hexQuad();
        // A unit from 0xDC00 to 0xDFFF is only valid as the second half of a pair, which is
        // consumed below, so meeting one first is an error.
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            failAt(escapeStart, "unpaired surrogate escape");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (text_.substr(pos_, 2) != "\\u")
                failAt(escapeStart, "unpaired surrogate escape");
            pos_ += 2;
            const unsigned low = hexQuad();
            if (low < 0xDC00 || low > 0xDFFF)
                failAt(escapeStart, "unpaired surrogate escape");
            // Each half carries ten bits above the 0x10000 base. For D83D DE00 that is 0x10000 +
            // (0x3D << 10) + 0x200 = 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, static_cast<char32_t>(unit));
    }

    bool digitAt(std::size_t index) const {
        return index < text_.size() && text_[index] >= '0' && text_[index] <= '9';
    }

    // Checks the grammar only and keeps the text unconverted, so a number of any size parses and
    // its range is judged when it is read. `decimalParts` relies on this check.
    JsonValue parseNumber() {
        const std::size_t start = pos_;
        if (peek() == '-')
            ++pos_;
        if (peek() == '0') {
            // After a leading 0 only a fraction, an exponent or the end of the number may follow,
            // so "01" is refused while "0.1" and "0e1" pass.
            ++pos_;
            if (digitAt(pos_))
                fail("leading zero in a number");
        } else if (digitAt(pos_)) {
            while (digitAt(pos_))
                ++pos_;
        } else {
            fail("expected a digit");
        }
        if (peek() == '.') {
            ++pos_;
            // At least one digit is required after the point, so "1." fails; the exponent below
            // follows the same rule.
            if (!digitAt(pos_))
                fail("expected a digit after the decimal point");
            while (digitAt(pos_))
                ++pos_;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++pos_;
            if (peek() == '+' || peek() == '-')
                ++pos_;
            if (!digitAt(pos_))
                fail("expected a digit in the exponent");
            while (digitAt(pos_))
                ++pos_;
        }
        JsonValue value;
        value.storage_ = JsonValue::Number{std::string(text_.substr(start, pos_ - start))};
        return value;
    }
};

JsonValue parseJson(std::string_view text) {
    return JsonParser(text).parseDocument();
}

// ---------------------------------------------------------------------------------------------------------------

namespace {

// Names only the innermost key, as the message already starts with the full path. At the root
// there is no key, and the phrase is empty.
std::string keyPhrase(const CodingPath& path) {
    return path.empty() ? std::string() : " for key \"" + shortened(path.back()) + "\"";
}

// Null is reported as a missing value and any other type as a mismatch, so callers can tell the
// two apart by the error's kind. `expected` needs its own article.
[[noreturn]] void throwMismatch(const char* expected, const JsonValue& found, const CodingPath& path) {
    if (found.isNull())
        throw DecodingError(DecodingError::Kind::valueNotFound, path,
                            std::string("Expected ") + expected + keyPhrase(path) + " but found null.");
    throw DecodingError(DecodingError::Kind::typeMismatch, path,
                        std::string("Expected ") + expected + keyPhrase(path) + " but found " +
                            typeName(found.type()) + ".");
}

} // namespace

// Keeps a pointer to the value, not a copy, so the tree must outlive the reader and stay
// unmodified. The check uses `path_` because `path` has been moved from.
JsonObjectReader::JsonObjectReader(const JsonValue& value, CodingPath path)
    : object_(&value)
    , path_(std::move(path)) {
    if (value.type() != JsonValue::Type::object)
        throwMismatch("an object", value, path_);
}

CodingPath JsonObjectReader::pathTo(std::string_view key) const {
    // Extends a copy, leaving the reader's own path as it is for the next key.
    CodingPath path = path_;
    path.emplace_back(key);
    return path;
}

const JsonValue& JsonObjectReader::value(std::string_view key) const {
    // A member that holds null still counts as found. A missing key is reported here; a null one
    // is reported later by the typed getters.
    if (const JsonValue* found = object_->find(key))
        return *found;
    throw DecodingError(DecodingError::Kind::keyNotFound, pathTo(key),
                        "No value associated with key \"" + shortened(key) + "\".");
}

// The nested reader points into the same tree and carries the longer path, so its errors name the
// full way down. Its constructor refuses a member that is not an object.
JsonObjectReader JsonObjectReader::object(std::string_view key) const {
    return {value(key), pathTo(key)};
}

std::string JsonObjectReader::string(std::string_view key) const {
    const JsonValue& found = value(key);
    if (found.type() != JsonValue::Type::string)
        throwMismatch("a string", found, pathTo(key));
    return found.asString();
}

double JsonObjectReader::number(std::string_view key) const {
    const JsonValue& found = value(key);
    if (found.type() != JsonValue::Type::number)
        throwMismatch("a number", found, pathTo(key));
    double result = 0;
    // The literal's syntax was checked on parsing, so a failure here means the number is too
    // large. One too small for a double is accepted as zero.
    if (!doubleFromLiteral(found.numberText(), result))
        throw DecodingError(DecodingError::Kind::dataCorrupted, pathTo(key),
                            "The number " + shortened(found.numberText()) + keyPhrase(pathTo(key)) +
                                " does not fit in a double.");
    return result;
}

std::int64_t JsonObjectReader::integer(std::string_view key) const {
    const JsonValue& found = value(key);
    if (found.type() != JsonValue::Type::number)
        throwMismatch("an integer", found, pathTo(key));
    std::int64_t result = 0;
    // Success returns at once and a fraction throws inside the switch; only an out-of-range number
    // leaves it and reaches the last throw.
    switch (exactInteger(found.numberText(), result)) {
    case IntegerStatus::ok:
        return result;
    case IntegerStatus::fractional:
        throw DecodingError(DecodingError::Kind::typeMismatch, pathTo(key),
                            "Expected an integer" + keyPhrase(pathTo(key)) + " but found " +
                                shortened(found.numberText()) + ".");
    case IntegerStatus::outOfRange:
        break;
    }
    throw DecodingError(DecodingError::Kind::dataCorrupted, pathTo(key),
                        "The number " + shortened(found.numberText()) + keyPhrase(pathTo(key)) +
                            " does not fit in a 64-bit integer.");
}

bool JsonObjectReader::boolean(std::string_view key) const {
    const JsonValue& found = value(key);
    if (found.type() != JsonValue::Type::boolean)
        throwMismatch("a boolean", found, pathTo(key));
    return found.asBoolean();
}

std::optional<bool> JsonObjectReader::optionalBoolean(std::string_view key) const {
    const JsonValue* found = object_->find(key);
    // A missing key and an explicit null both mean "not given", but a value of another type is
    // still an error rather than being ignored.
    if (found == nullptr || found->isNull())
        return std::nullopt;
    if (found->type() != JsonValue::Type::boolean)
        throwMismatch("a boolean", *found, pathTo(key));
    return found->asBoolean();
}

} // namespace sievemark
