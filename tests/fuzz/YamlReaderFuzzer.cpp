// The YAML reader on any bytes: it builds a document or throws YamlError, and does either quickly.
// A document made only of texts, lists and text-keyed mappings is written back by the YAML writer and
// must read back as the same tree.
//
// Input: the YAML text.

#include "core/store/YamlReader.h"
#include "core/store/YamlWriter.h"

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

using namespace tavrine;
using namespace tavrine::yaml;

namespace {

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "YAML invariant broken: %s\n", what);
        std::abort();
    }
}

// The tree as the writer takes it, or nothing when it holds anything else (other scalar types,
// non-text keys, a key twice) or is too large once shared nodes are counted each time they appear.
std::optional<Value> writable(const Node* node, std::size_t& budget) {
    if (budget == 0)
        return std::nullopt;
    --budget;
    if (node->isScalar())
        return node->isText() ? std::optional<Value>(Value::text(node->text)) : std::nullopt;
    if (node->isSequence()) {
        std::vector<Value> items;
        for (const Node* item : node->children) {
            std::optional<Value> value = writable(item, budget);
            if (!value)
                return std::nullopt;
            items.push_back(std::move(*value));
        }
        return Value::list(std::move(items));
    }
    if (!node->isTextKeyedMapping())
        return std::nullopt;
    std::map<QString, Value> entries;
    for (std::size_t pair = 0; pair < node->size(); ++pair) {
        std::optional<Value> value = writable(node->value(pair), budget);
        if (!value || !entries.emplace(node->key(pair)->text, std::move(*value)).second)
            return std::nullopt;
    }
    std::vector<Value::Entry> list;
    for (auto& [key, value] : entries)
        list.emplace_back(key, std::move(value));
    return Value::mapping(std::move(list));
}

bool sameTree(const Value& value, const Node* node) {
    switch (value.kind()) {
    case Value::Kind::text:
        return node->isText() && node->text == value.text();
    case Value::Kind::list:
        if (!node->isSequence() || node->size() != value.items().size())
            return false;
        for (std::size_t i = 0; i < node->size(); ++i)
            if (!sameTree(value.items()[i], node->children[i]))
                return false;
        return true;
    case Value::Kind::mapping:
        if (!node->isTextKeyedMapping() || node->size() != value.entries().size())
            return false;
        for (const auto& [key, entry] : value.entries()) {
            const Node* found = node->find(key);
            if (!found || !sameTree(entry, found))
                return false;
        }
        return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::optional<Value> value;
    try {
        const Document document = load(text, u"fuzz.md", 2);
        if (!document.root())
            return 0;
        std::size_t budget = 10'000;
        value = writable(document.root(), budget);
    } catch (const YamlError& error) {
        require(!error.description().isEmpty(), "an error without a description");
        return 0;
    }
    if (!value)
        return 0;
    QByteArray written;
    try {
        written = dump(*value);
    } catch (const YamlError&) {
        return 0; // libyaml refuses some texts; refusing is not losing
    }
    try {
        const Document reread = load(written);
        require(reread.root() && sameTree(*value, reread.root()),
                "a written document reads back differently");
    } catch (const YamlError& error) {
        std::fprintf(stderr, "%s\n%s\n", written.constData(), error.what());
        require(false, "a written document cannot be read back");
    }
    return 0;
}
