#pragma once

#include "core/library/TavrineItem.h"

#include <QStringList>

#include <cstdint>
#include <vector>

namespace tavrine::bench {

// The queries bench-panel types into the panel, one a line: name prefixes, a word and a short prefix
// of another, "@tag word" filters and bug IDs, drawn from `items` (in the store's listing order).
QStringList typedQueries(const std::vector<TavrineItem>& items, std::uint32_t seed);

// What the engine is asked while `queries` are typed a character at a time, the first `keystrokes`
// keys of them: each query so far, except while a leading "@" filter is still a draft (no search).
QStringList typedSearches(const QStringList& queries, std::int64_t keystrokes);

} // namespace tavrine::bench
