#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sievemark {

// The keys leading from the decoded root to a value; empty for the root itself.
using CodingPath = std::vector<std::string>;

// Reading JSON failed: the text is not JSON, or a value does not have the expected shape.
class DecodingError : public std::exception {
public:
    enum class Kind { keyNotFound, typeMismatch, valueNotFound, dataCorrupted };

    DecodingError(Kind kind, CodingPath codingPath, std::string description);

    Kind kind() const noexcept { return kind_; }
    // Where the failure is: for a missing key, the path of that key.
    const CodingPath& codingPath() const noexcept { return codingPath_; }
    // "minScore", "algorithm.config.maxEditDistance"; empty at the root.
    std::string codingPathText() const;
    // What went wrong, without the path: "Unknown GapPenalty type: quadratic".
    const std::string& description() const noexcept { return description_; }
    // The description followed by the path, when there is one.
    const char* what() const noexcept override { return message_.c_str(); }

private:
    Kind kind_;
    CodingPath codingPath_;
    std::string description_;
    std::string message_;
};

// A value has no JSON form: a NaN or infinite number, or text that is not valid UTF-8.
class EncodingError : public std::exception {
public:
    explicit EncodingError(std::string description);

    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string description_;
};

// A JSON value whose objects keep their keys in the order they were added or read. Numbers are held as their
// JSON text, so integers keep every digit and doubles read back exactly.
class JsonValue {
public:
    enum class Type { null, boolean, number, string, array, object };
    using Member = std::pair<std::string, JsonValue>;

    JsonValue() = default; // null

    static JsonValue boolean(bool value);
    static JsonValue integer(std::int64_t value);
    // Throws EncodingError for NaN and infinities, which JSON cannot hold.
    static JsonValue number(double value);
    // Throws EncodingError unless the text is valid UTF-8.
    static JsonValue string(std::string value);
    static JsonValue array();
    static JsonValue object();

    Type type() const;
    bool isNull() const { return type() == Type::null; }

    // Each accessor throws std::logic_error when the value has another type.
    bool asBoolean() const;
    const std::string& numberText() const; // a valid JSON number, e.g. "-0.5e3"
    const std::string& asString() const;
    const std::vector<JsonValue>& items() const;
    const std::vector<Member>& members() const;

    // The value under key, or nullptr (also when this is not an object).
    const JsonValue* find(std::string_view key) const;

    // Appends to an array.
    void append(JsonValue value);
    // Adds a key at the end of an object, or replaces the value of an existing key in place. Throws
    // EncodingError unless the key is valid UTF-8.
    void set(std::string key, JsonValue value);

private:
    struct Number {
        std::string text;
    };
    using Array = std::vector<JsonValue>;
    using Object = std::vector<Member>;

    friend class JsonParser;

    std::variant<std::monostate, bool, Number, std::string, Array, Object> storage_;
};

// Compact JSON: no white space, keys in stored order, non-ASCII characters as they are.
std::string writeJson(const JsonValue& value);

// Nesting of arrays and objects deeper than this is rejected, so hostile input cannot exhaust the stack.
inline constexpr std::size_t kMaxJsonNestingDepth = 256;

// Strict RFC 8259 JSON in UTF-8: one value, no comments, no trailing commas, no byte order mark, no duplicate
// keys, no unpaired surrogate escapes. Throws DecodingError (dataCorrupted) naming the byte offset of the
// fault.
JsonValue parseJson(std::string_view text);

// Type-strict reads from one JSON object at a known coding path; the reader refers to the value, which must
// outlive it. A missing key is keyNotFound, null where a
// value is required is valueNotFound, another type is typeMismatch; each error names the key's path.
class JsonObjectReader {
public:
    // Throws unless value is an object; path is where value sits.
    JsonObjectReader(const JsonValue& value, CodingPath path);

    const CodingPath& codingPath() const { return path_; }
    CodingPath pathTo(std::string_view key) const;
    const std::vector<JsonValue::Member>& members() const { return object_->members(); }

    // The value under key, null included; keyNotFound when absent.
    const JsonValue& value(std::string_view key) const;
    JsonObjectReader object(std::string_view key) const;
    std::string string(std::string_view key) const;
    double number(std::string_view key) const;
    // Integral numbers only ("3", "3.0", "3e2"); a fraction is typeMismatch, a value outside 64 bits
    // dataCorrupted.
    std::int64_t integer(std::string_view key) const;
    bool boolean(std::string_view key) const;
    // Absent and null both give nullopt.
    std::optional<bool> optionalBoolean(std::string_view key) const;

private:
    const JsonValue* object_;
    CodingPath path_;
};

} // namespace sievemark
