#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sievemark {

// Named attributes of a span of text, for example a weight or a colour; what the names mean is the
// caller's business.
using AttributeContainer = std::map<std::string, std::string>;

// A span of UTF-8 byte offsets [begin, end) and its attributes.
struct AttributedRun {
    std::size_t begin = 0;
    std::size_t end = 0;
    AttributeContainer attributes;

    friend bool operator==(const AttributedRun&, const AttributedRun&) = default;
};

// UTF-8 text with attributes on spans of it. The runs cover the text in order, without gaps; neighbouring
// runs always differ in their attributes. Empty text has no runs.
class AttributedText {
public:
    explicit AttributedText(std::string text);

    const std::string& text() const { return text_; }
    const std::vector<AttributedRun>& runs() const { return runs_; }

    // The text index of a UTF-8 offset: the offset itself when it starts a character or is the end; absent
    // inside a character's bytes or past the end.
    std::optional<std::size_t> index(std::size_t utf8Offset) const;

    // Merges the attributes into every run of [begin, end), new values replacing old ones. Indices must come
    // from index(); an empty or reversed span changes nothing.
    void mergeAttributes(const AttributeContainer& attributes, std::size_t begin, std::size_t end);

    friend bool operator==(const AttributedText&, const AttributedText&) = default;

private:
    // Splits the run holding `at` so that a run starts there (no-op at a run start or the end).
    void splitAt(std::size_t at);
    void coalesce();

    std::string text_;
    std::vector<AttributedRun> runs_;
};

} // namespace sievemark
