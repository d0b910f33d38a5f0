#pragma once

// Random texts for property tests, drawn from pieces the test chooses.

#include <QString>
#include <QStringList>

#include <random>

namespace tavrine::testing {

// A text of `minPieces` to `maxPieces` pieces drawn from `pieces`.
inline QString randomText(const QStringList& pieces, std::mt19937& random, int minPieces, int maxPieces) {
    std::uniform_int_distribution<int> count(minPieces, maxPieces);
    std::uniform_int_distribution<qsizetype> piece(0, pieces.size() - 1);
    QString text;
    for (int n = count(random); n > 0; --n)
        text += pieces[piece(random)];
    return text;
}

} // namespace tavrine::testing
