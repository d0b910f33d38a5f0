#pragma once

#include "core/text/CompactText.h"
#include "core/text/Text.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace tavrine {

// Puts entries in code-point order of their names (`nameOf(entry)`, a CompactText), equal names
// keeping their order. Each name is decoded once: comparing compact names decodes them, and a sort
// compares a large library's names many times each.
template <typename T, typename NameOf> void stableSortByName(std::vector<T>& entries, NameOf&& nameOf) {
    std::vector<std::pair<QString, std::size_t>> names;
    names.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        names.emplace_back(nameOf(entries[i]).toString(), i);
    std::stable_sort(names.begin(), names.end(),
                     [](const auto& a, const auto& b) { return text::codePointLess(a.first, b.first); });
    std::vector<T> sorted;
    sorted.reserve(entries.size());
    for (const auto& name : names)
        sorted.push_back(std::move(entries[name.second]));
    entries = std::move(sorted);
}

} // namespace tavrine
