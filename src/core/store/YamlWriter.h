#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace tavrine::yaml {

// A value to write: a text, a list or a mapping of text keys.
class Value {
public:
    enum class Kind { text, list, mapping };
    using Entry = std::pair<QString, Value>;

    static Value text(QString text);
    static Value list(std::vector<Value> items);
    static Value mapping(std::vector<Entry> entries);

    Kind kind() const { return kind_; }
    const QString& text() const { return text_; }
    const std::vector<Value>& items() const { return items_; }
    const std::vector<Entry>& entries() const { return entries_; }

private:
    Kind kind_ = Kind::text;
    QString text_;
    std::vector<Value> items_;
    std::vector<Entry> entries_;
};

// Emits the value as one YAML document through libyaml: block mappings with keys in code-point
// order, block lists, single quotes for text that would read back as another type, literal blocks
// for text with a line feed, indentation 2, line width 80, ASCII only (other characters escaped
// in double quotes), and no document markers. Throws YamlError when libyaml fails.
QByteArray dump(const Value& value);

} // namespace tavrine::yaml
