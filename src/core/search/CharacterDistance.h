#pragma once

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

} // namespace tavrine
