/*
 * Cuts a long text greedily from front to back, stepping back from the limit to find each cut.
 */
#include "core/text/IcuPieces_p.h"

#include <QChar>

#include <algorithm>

namespace tavrine::text {

namespace {

// Needs 0 < at < text.size(), since it reads the units on both sides.
bool splitsPair(QStringView text, qsizetype at) {
    return QChar::isLowSurrogate(text[at].unicode()) && QChar::isHighSurrogate(text[at - 1].unicode());
}

// An unpaired surrogate comes back as its own value.
char32_t characterAt(QStringView text, qsizetype at) {
    const char16_t unit = text[at].unicode();
    if (QChar::isHighSurrogate(unit) && at + 1 < text.size() && QChar::isLowSurrogate(text[at + 1].unicode()))
        return QChar::surrogateToUcs4(unit, text[at + 1].unicode());
    return unit;
}

} // namespace

std::vector<IcuPiece> icuPieces(QStringView text, qsizetype limit,
                                const std::function<bool(char32_t)>& mayCutBefore) {
    // With a limit of 1, stepping back off a pair would leave an empty piece and the loop would
    // never advance.
    limit = std::max<qsizetype>(limit, 2);
    std::vector<IcuPiece> pieces;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = std::min(text.size(), start + limit);
        if (end < text.size()) {
            qsizetype cut = end;
            // With limit 4 and "abcdef" cuttable only before 'c', cut goes 4, 3, 2, giving {0, 2}
            // and {2, 4}.
            while (cut > start && (splitsPair(text, cut) || !mayCutBefore(characterAt(text, cut))))
                --cut;
            if (cut > start)
                end = cut;
            else if (splitsPair(text, end))
                --end;
        }
        pieces.push_back({start, end - start});
        start = end;
    }
    return pieces;
}

} // namespace tavrine::text
