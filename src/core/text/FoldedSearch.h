#pragma once

#include "core/text/TextRange.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace tavrine::text {

// Text compared without case and without diacritics: decomposed, nonspacing marks dropped, fully
// case-folded ("Café" -> "cafe", "Straße" -> "strasse").
QString foldForSearch(QStringView text);

// An already folded needle prepared for asking whether texts hold it once folded, without building
// the folded texts: cheap where a text is mostly ASCII, for ruling texts out before a real search.
class FoldedPattern {
public:
    explicit FoldedPattern(QStringView foldedNeedle);
    // Whether foldForSearch(text) contains the needle.
    bool foundIn(QStringView text) const;

private:
    static constexpr qsizetype longestNeedle = 63; // longer ones are looked for in the folded text

    // The first position from `at` where the needle may begin: a unit that may fold to its first
    // unit, or one beyond ASCII; `size` when there is none.
    qsizetype nextPossibleStart(const char16_t* units, qsizetype at, qsizetype size) const;

    QString needle_;
    std::array<quint64, 128> asciiFollows_{}; // by ASCII unit of the text, either case: the prefixes it ends
    std::vector<std::pair<char16_t, quint64>> otherFollows_;
    quint64 whole_ = 0;
    char16_t firstKey_ = 0xFFFF; // the needle's first unit with 0x20 set; none when beyond ASCII
};

// FoldedPattern(foldedNeedle).foundIn(text), for a needle looked for once.
bool foldsToContain(QStringView text, QStringView foldedNeedle);

// A text folded for search that remembers which units of the source each folded unit came from.
// Reusable: assign() keeps the storage of the previous text.
class FoldedText {
public:
    void assign(QStringView source);
    const QString& folded() const { return folded_; }
    // The source units of the first occurrence of an already folded needle; not widened to whole
    // characters. None when the needle is empty or not found.
    std::optional<TextRange> find(QStringView foldedNeedle) const;

    // The bytes its storage holds: about 18 per unit of the last text.
    std::size_t heldBytes() const;
    // Gives the storage back when it holds more than `largestKept`: a thread that folded a note of
    // megabytes once does not keep its size for good.
    void releaseIfLarge();
    static constexpr std::size_t largestKept = std::size_t(1) << 20;

private:
    QString folded_;
    std::vector<qsizetype> sourceStart_;
    std::vector<qsizetype> sourceEnd_;
};

// The first occurrence of `needle` in `haystack`, ignoring case and diacritics, widened to whole
// characters of `haystack`. None when the folded needle is empty or not found.
std::optional<TextRange> foldSearch(QStringView haystack, QStringView needle);
// What foldSearch() keeps on the calling thread between calls, in bytes; at most FoldedText::largestKept.
std::size_t foldSearchHeldBytes();

// Whether `text` contains `needle` as a run of whole characters (canonically equivalent texts match).
bool containsCharacters(QStringView text, QStringView needle);

// Whether `text` begins with `prefix` and the prefix ends on a character boundary of `text`.
// Both are expected in the same normalisation form.
bool hasCharacterPrefix(QStringView text, QStringView prefix);

} // namespace tavrine::text
