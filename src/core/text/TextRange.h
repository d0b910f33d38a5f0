#pragma once

#include <QtGlobal>

namespace tavrine::text {

// A stretch of a text as UTF-16 offsets, lower bound inclusive, upper bound exclusive.
struct TextRange {
    qsizetype lower = 0;
    qsizetype upper = 0;

    qsizetype length() const { return upper - lower; }
    bool isEmpty() const { return upper <= lower; }

    friend bool operator==(const TextRange&, const TextRange&) = default;
};

} // namespace tavrine::text
