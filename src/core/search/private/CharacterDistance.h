#pragma once

#include "core/search/private/BitCount.h"
#include "core/text/TextRange.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavrine {

// The characters (grapheme clusters) of a text in composed form, so that canonically equivalent
// characters compare equal.
std::vector<QString> composedCharacters(QStringView text);

// The Levenshtein distance (insertion, deletion and substitution cost 1) between a sequence of
// `rows` and one of `columns` elements when it is at most `budget`, else none. `same(i, j)` says
// whether row element i equals column element j. Gives up as soon as a whole row of the table
// exceeds the budget. `buffer` is scratch space of at least 2 x (columns + 1).
template <typename Same>
std::optional<qsizetype> boundedDistance(std::size_t rows, std::size_t columns, qsizetype budget, Same&& same,
                                         qsizetype* buffer) {
    qsizetype* previous = buffer;
    qsizetype* current = buffer + columns + 1;
    for (std::size_t j = 0; j <= columns; ++j)
        previous[j] = static_cast<qsizetype>(j);
    for (std::size_t i = 1; i <= rows; ++i) {
        current[0] = static_cast<qsizetype>(i);
        qsizetype rowMinimum = current[0];
        for (std::size_t j = 1; j <= columns; ++j) {
            current[j] = std::min(
                {previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same(i - 1, j - 1) ? 0 : 1)});
            rowMinimum = std::min(rowMinimum, current[j]);
        }
        if (rowMinimum > budget)
            return std::nullopt;
        std::swap(previous, current);
    }
    return previous[columns] <= budget ? std::optional<qsizetype>(previous[columns]) : std::nullopt;
}

// boundedDistance() over the characters of two texts, canonically equivalent characters equal.
std::optional<qsizetype> boundedCharacterDistance(QStringView a, QStringView b, qsizetype budget);

// The set of units a word holds, one bit per ASCII letter or digit (lower-cased), other ASCII units
// sharing bits, and one bit for every unit beyond ASCII. A word whose set lacks some of an ASCII
// token's bits lacks those characters.
std::uint64_t characterMask(QStringView word);

// A lower bound on the edits between an ASCII token and a word, from their characterMask()s: each
// class of characters that one has and the other lacks takes an edit. A character beyond ASCII may
// be an ASCII letter with marks, so the word's bit for units beyond ASCII is not counted.
inline int maskDistance(std::uint64_t asciiTokenMask, std::uint64_t wordMask) {
    constexpr std::uint64_t beyondAscii = std::uint64_t{1} << 63;
    return std::max(bitCount(asciiTokenMask & ~wordMask),
                    bitCount(wordMask & ~asciiTokenMask & ~beyondAscii));
}

// A query token prepared for asking whether a word lies within its edit allowance: one edit for
// tokens of fewer than 6 characters, two from 6. Words of ASCII are compared where they stand.
class NearWord {
public:
    // `token` is lower-cased and composed.
    explicit NearWord(QStringView token);

    qsizetype characters() const { return static_cast<qsizetype>(composed_.size()); }
    qsizetype allowance() const { return allowance_; }

    // False when a word with this characterMask() is surely beyond the allowance (maskDistance()).
    bool mayBeNear(std::uint64_t wordMask) const {
        return !maskTells_ || maskDistance(mask_, wordMask) <= allowance_;
    }

    // A normalised word of any text.
    bool isNear(QStringView word) const;
    // An ASCII word standing in `text`, compared lower-cased. `rows` is scratch space.
    bool isNearAscii(QStringView text, text::TextRange word, std::vector<qsizetype>& rows) const;

private:
    std::vector<QString> composed_;
    // The same characters as units; any that no ASCII unit can equal stands as U+FFFF.
    std::vector<char16_t> asciiSymbols_;
    // How many of those: each takes an edit of its own against an ASCII word.
    qsizetype beyondAscii_ = 0;
    qsizetype allowance_ = 1;
    std::uint64_t mask_ = 0;
    bool maskTells_ = false; // the token is ASCII
};

} // namespace tavrine
