/*
 * Measures how many single-character edits separate words, so that a search can accept near
 * misses. Text is split into composed characters, and a two-row table gives the distance between
 * two such lists. NearWord prepares a query token once and then tests many words against it,
 * either through the general path or, for ASCII words, directly on the text's units without
 * building strings.
 */
#include "core/search/CharacterDistance.h"

#include "core/search/RankingWeights.h"
#include "core/text/Graphemes.h"
#include "core/text/Text.h"

#include <algorithm>
#include <cstdlib>

namespace tavrine {

std::vector<QString> composedCharacters(QStringView text) {
    const text::Graphemes graphemes(text);
    std::vector<QString> out;
    out.reserve(static_cast<size_t>(graphemes.count()));
    for (qsizetype i = 0; i < graphemes.count(); ++i) {
        const QStringView character = graphemes.at(i);
        // A lone ASCII unit is already composed, so normalisation is skipped for it.
        out.push_back(character.size() == 1 && character[0].unicode() < 0x80
                          ? character.toString()
                          : text::nfc(character.toString()));
    }
    return out;
}

std::int64_t characterDistance(const std::vector<QString>& a, const std::vector<QString>& b) {
    if (a.empty())
        return static_cast<std::int64_t>(b.size());
    if (b.empty())
        return static_cast<std::int64_t>(a.size());
    // Only the row above is needed to fill a row, so two rows replace the full table. Cell j holds
    // the distance from the part of a read so far to the first j characters of b.
    std::vector<std::int64_t> previous(b.size() + 1);
    std::vector<std::int64_t> current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        previous[j] = static_cast<std::int64_t>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<std::int64_t>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const std::int64_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        // The finished row becomes the one above; after the last pass the answer is therefore in
        // previous.
        std::swap(previous, current);
    }
    return previous[b.size()];
}

// Records which characters occur, not how often. Letters take bits 0 to 25 regardless of ASCII
// case, digits 26 to 35, other ASCII 36 to 62, and anything else shares bit 63. Other ASCII can
// collide: an underscore (95) and a closing parenthesis (41) both leave 14 modulo 27 and set bit
// 50.
std::uint64_t characterMask(QStringView word) {
    std::uint64_t mask = 0;
    for (const QChar character : word) {
        char16_t unit = character.unicode();
        if (unit >= u'A' && unit <= u'Z')
            unit = static_cast<char16_t>(unit + (u'a' - u'A'));
        unsigned bit = 63;
        if (unit >= u'a' && unit <= u'z')
            bit = unit - u'a';
        else if (unit >= u'0' && unit <= u'9')
            bit = 26 + (unit - u'0');
        else if (unit < 0x80)
            bit = 36 + unit % 27;
        mask |= std::uint64_t{1} << bit;
    }
    return mask;
}

NearWord::NearWord(QStringView token)
    : composed_(composedCharacters(token)) {
    allowance_ = static_cast<qsizetype>(composed_.size()) < RankingWeights::twoEditLength ? 1 : 2;
    maskTells_ = text::isAscii(token);
    mask_ = characterMask(token);
    for (const QString& character : composed_)
        asciiSymbols_.push_back(character.size() == 1 && character[0].unicode() < 0x80
                                    ? character[0].unicode()
                                    : char16_t{0xFFFF});
}

bool NearWord::isNear(QStringView word) const {
    const std::vector<QString> characters = composedCharacters(word);
    // The distance is at least the difference in length, so the cheap test comes first and spares
    // the table.
    return std::abs(static_cast<qsizetype>(characters.size()) - this->characters()) <= allowance_ &&
           characterDistance(characters, composed_) <= allowance_;
}

bool NearWord::isNearAscii(QStringView text, text::TextRange word, std::vector<std::int64_t>& rows) const {
    if (std::abs(word.length() - characters()) > allowance_)
        return false;
    // Two rows of the distance table; a row whose every cell is past the allowance settles it.
    const size_t columns = asciiSymbols_.size() + 1;
    // The caller's vector is reused from word to word; its old contents don't matter, as each cell
    // is written before it is read.
    rows.resize(2 * columns);
    std::int64_t* previous = rows.data();
    std::int64_t* current = rows.data() + columns;
    for (size_t j = 0; j < columns; ++j)
        previous[j] = static_cast<std::int64_t>(j);
    const char16_t* units = text.utf16();
    for (qsizetype i = word.lower; i < word.upper; ++i) {
        const char16_t unit =
            units[i] >= u'A' && units[i] <= u'Z' ? static_cast<char16_t>(units[i] + 32) : units[i];
        current[0] = i - word.lower + 1;
        std::int64_t rowMinimum = current[0];
        for (size_t j = 1; j < columns; ++j) {
            const std::int64_t substitution = previous[j - 1] + (unit == asciiSymbols_[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
            rowMinimum = std::min(rowMinimum, current[j]);
        }
        // Later rows can't go below this row's minimum, because each step adds 0 or 1.
        if (rowMinimum > allowance_)
            return false;
        std::swap(previous, current);
    }
    return previous[columns - 1] <= allowance_;
}

} // namespace tavrine
