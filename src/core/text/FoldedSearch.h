#pragma once

#include "core/text/TextRange.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace tavrine::text {

// Text compared without case and without diacritics: decomposed, nonspacing marks dropped, fully
// case-folded ("Café" -> "cafe", "Straße" -> "strasse").
QString foldForSearch(QStringView text);

// Whether foldForSearch(text) contains `foldedNeedle`, decided without building the folded text:
// cheap where the text is mostly ASCII, for ruling texts out before a real search.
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

private:
    QString folded_;
    std::vector<qsizetype> sourceStart_;
    std::vector<qsizetype> sourceEnd_;
};

// The first occurrence of `needle` in `haystack`, ignoring case and diacritics, widened to whole
// characters of `haystack`. None when the folded needle is empty or not found.
std::optional<TextRange> foldSearch(QStringView haystack, QStringView needle);

// Whether `text` contains `needle` as a run of whole characters (canonically equivalent texts match).
bool containsCharacters(QStringView text, QStringView needle);

// Whether `text` begins with `prefix` and the prefix ends on a character boundary of `text`.
// Both are expected in the same normalisation form.
bool hasCharacterPrefix(QStringView text, QStringView prefix);

} // namespace tavrine::text
