#pragma once

#include "core/store/YamlNode.h"

#include <QByteArrayView>
#include <QStringView>

#include <cstddef>
#include <string_view>

namespace tavrine::yaml {

// Bounds that keep a hostile document from exhausting the stack of a later reader, memory or time.
inline constexpr int maxDepth = 512;
inline constexpr std::size_t maxMergedPairs = 100'000;

// The YAML 1.1 implicit type of a plain (unquoted, untagged) scalar with this text;
// ScalarType::text when it stays a string. Only ASCII texts can be anything else.
ScalarType resolvePlain(std::string_view utf8);
ScalarType resolvePlain(QStringView text);

// Loads the only document of UTF-8 YAML text into a node tree, resolving plain scalars by
// resolvePlain, aliases by sharing the anchored node, and "<<" merge keys of YAML 1.1.
// Throws YamlError on a syntax error, an undefined alias, a second document, nesting deeper than
// maxDepth or merge keys that read more than maxMergedPairs pairs of merged mappings in all (each
// repeat of a mapping counted again). Error messages name `sourceName` (when given) and
// count lines from `firstLine`, the line of the text's start in its file.
Document load(QByteArrayView utf8, QStringView sourceName = {}, int firstLine = 1);

} // namespace tavrine::yaml
