#pragma once

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace tavrine::text {

// A stretch of a text as UTF-16 offsets, lower bound inclusive, upper bound exclusive.
struct TextRange {
    qsizetype lower = 0;
    qsizetype upper = 0;

    qsizetype length() const { return upper - lower; }
    bool isEmpty() const { return upper <= lower; }

    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// Joins overlapping and touching ranges of a list sorted by lower bound into `out` (emptied first).
inline void mergeSortedRanges(const std::vector<TextRange>& sorted, std::vector<TextRange>& out) {
    out.clear();
    if (sorted.empty())
        return;
    TextRange current = sorted.front();
    for (size_t i = 1; i < sorted.size(); ++i) {
        const TextRange& next = sorted[i];
        if (next.lower > current.upper) {
            out.push_back(current);
            current = next;
        } else {
            current.upper = std::max(current.upper, next.upper);
        }
    }
    out.push_back(current);
}

} // namespace tavrine::text
