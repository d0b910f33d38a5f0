#pragma once

#include "core/Error.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <deque>
#include <vector>

namespace tavrine::yaml {

// A YAML syntax error reported by libyaml, or a document the reader refuses to build.
class YamlError : public Error {
public:
    using Error::Error;
};

// What a scalar resolves to. Quoted scalars are always text; plain ones follow the YAML 1.1
// implicit typing (null, booleans, numbers, timestamps, the merge key "<<" and the value key "=").
enum class ScalarType : std::uint8_t {
    text,
    null,
    boolean,
    integer,
    floating,
    timestamp,
    merge,
    value,
    tagged
};

// One node of a loaded document. An alias points at the anchored node itself, so repeated
// anchors are shared, never copied, and a document stays linear in the size of its text.
struct Node {
    enum class Kind : std::uint8_t { scalar, sequence, mapping };

    Kind kind = Kind::scalar;
    ScalarType type = ScalarType::text; // scalars only
    bool hasTextKeys = true;            // mappings only: every key is a text scalar
    QString text;                       // scalars only: the value after unescaping and folding
    // Sequence items; for a mapping its keys and values in turn (key, value, key, value, ...).
    std::vector<const Node*> children;

    bool isScalar() const { return kind == Kind::scalar; }
    bool isText() const { return kind == Kind::scalar && type == ScalarType::text; }
    bool isSequence() const { return kind == Kind::sequence; }
    bool isMapping() const { return kind == Kind::mapping; }
    // A mapping in the sense of the entry format: every key is text.
    bool isTextKeyedMapping() const { return kind == Kind::mapping && hasTextKeys; }

    // Number of items of a sequence, or of key-value pairs of a mapping.
    std::size_t size() const { return kind == Kind::mapping ? children.size() / 2 : children.size(); }
    const Node* key(std::size_t pair) const { return children[2 * pair]; }
    const Node* value(std::size_t pair) const { return children[2 * pair + 1]; }

    // The value under the text key `key` (the last one when the key repeats), or null.
    const Node* find(QStringView key) const;
};

// Owns every node of one loaded document. Nodes never move, so the pointers stay valid while
// the document lives; it can be moved but not copied.
class Document {
public:
    Document() = default;
    Document(Document&&) = default;
    Document& operator=(Document&&) = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Null for a stream without a document (empty text, or only comments).
    const Node* root() const { return root_; }

private:
    friend class DocumentBuilder;

    std::deque<Node> nodes_;
    const Node* root_ = nullptr;
};

} // namespace tavrine::yaml
