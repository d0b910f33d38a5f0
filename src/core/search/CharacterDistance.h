#pragma once

#include "core/text/TextRange.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace tavrine {

// The characters (grapheme clusters) of a text in composed form, so that canonically equivalent
// characters compare equal.
std::vector<QString> composedCharacters(QStringView text);

// Levenshtein distance between two character sequences: insertion, deletion and substitution cost 1.
std::int64_t characterDistance(const std::vector<QString>& a, const std::vector<QString>& b);

// A query token prepared for asking whether a word lies within its edit allowance: one edit for
// tokens of fewer than 6 characters, two from 6. Words of ASCII are compared where they stand.
class NearWord {
public:
    // `token` is lower-cased and composed.
    explicit NearWord(QStringView token);

    qsizetype characters() const { return static_cast<qsizetype>(composed_.size()); }
    std::int64_t allowance() const { return allowance_; }

    // A normalised word of any text.
    bool isNear(QStringView word) const;
    // An ASCII word standing in `text`, compared lower-cased. `rows` is scratch space.
    bool isNearAscii(QStringView text, text::TextRange word, std::vector<std::int64_t>& rows) const;

private:
    std::vector<QString> composed_;
    // The same characters as units; any that no ASCII unit can equal stands as U+FFFF.
    std::vector<char16_t> asciiSymbols_;
    std::int64_t allowance_ = 1;
};

} // namespace tavrine
