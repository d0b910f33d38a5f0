/*
 * Compares words by edit distance in whole characters instead of UTF-16 units, with shorter routes
 * for ASCII, where the two are the same. Other texts are first split into composed characters.
 * NearWord prepares a query token once, so that many words can be tested against it: its mask can
 * rule a word out cheaply, and the distance table is filled only by isNear() and isNearAscii().
 */
#include "core/search/private/CharacterDistance.h"

#include "core/search/private/RankingWeights.h"
#include "core/search/private/SearchTokenizer.h"
#include "core/text/Graphemes.h"
#include "core/text/Text.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tavrine {

std::vector<QString> composedCharacters(QStringView text) {
    const text::Graphemes graphemes(text);
    std::vector<QString> out;
    out.reserve(static_cast<size_t>(graphemes.count()));
    for (qsizetype i = 0; i < graphemes.count(); ++i) {
        const QStringView character = graphemes.at(i);
        // A single ASCII unit is already in composed form, so normalising is skipped for it.
        out.push_back(character.size() == 1 && character[0].unicode() < 0x80
                          ? character.toString()
                          : text::nfc(character.toString()));
    }
    return out;
}

std::optional<qsizetype> boundedCharacterDistance(QStringView a, QStringView b, qsizetype budget) {
    // Thousands of words are compared per search, nearly all short: their rows stay on the stack.
    constexpr std::size_t shortRow = 64;
    std::array<qsizetype, 2 * shortRow> shortRows;
    std::vector<qsizetype> longRows;
    // The table needs two rows of columns + 1 cells. Up to 63 columns fit the stack array; longer
    // words take the vector, which must outlive the call that uses its data.
    const auto buffer = [&](std::size_t columns) {
        if (columns + 1 <= shortRow)
            return shortRows.data();
        longRows.resize(2 * (columns + 1));
        return longRows.data();
    };
    // Tokens hold no "\r\n", so in ASCII every code unit is a character of its own.
    if (text::isAscii(a) && text::isAscii(b)) {
        const auto columns = static_cast<std::size_t>(b.size());
        return boundedDistance(
            static_cast<std::size_t>(a.size()), columns, budget,
            [&](std::size_t i, std::size_t j) {
                return a[static_cast<qsizetype>(i)] == b[static_cast<qsizetype>(j)];
            },
            buffer(columns));
    }
    const std::vector<QString> rows = composedCharacters(a);
    const std::vector<QString> columns = composedCharacters(b);
    return boundedDistance(
        rows.size(), columns.size(), budget,
        [&](std::size_t i, std::size_t j) { return rows[i] == columns[j]; }, buffer(columns.size()));
}

std::uint64_t characterMask(QStringView word) {
    std::uint64_t mask = 0;
    for (const QChar character : word) {
        char16_t unit = character.unicode();
        if (unit >= u'A' && unit <= u'Z')
            unit = static_cast<char16_t>(unit + (u'a' - u'A'));
        // Bits 0 to 25 are letters, 26 to 35 digits and 36 to 62 the other ASCII units, folded by
        // remainder: "7" sets bit 33, and "-" (45) sets 36 + 18 = 54. Bit 63 is left to units
        // beyond ASCII, which maskDistance() relies on.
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
    // For a token beyond ASCII the mask proves nothing, so mayBeNear() then lets each word
    // through.
    maskTells_ = text::isAscii(token);
    mask_ = characterMask(token);
    for (const QString& character : composed_)
        asciiSymbols_.push_back(character.size() == 1 && character[0].unicode() < 0x80
                                    ? character[0].unicode()
                                    : char16_t{0xFFFF});
    beyondAscii_ = std::count(asciiSymbols_.begin(), asciiSymbols_.end(), char16_t{0xFFFF});
}

bool NearWord::isNear(QStringView word) const {
    const std::vector<QString> characters = composedCharacters(word);
    // Each character of difference in length costs an insertion or deletion, so such a word is
    // settled without a table.
    if (std::abs(static_cast<qsizetype>(characters.size()) - this->characters()) > allowance_)
        return false;
    std::array<qsizetype, 2 * 64> shortRows;
    std::vector<qsizetype> longRows;
    qsizetype* buffer = shortRows.data();
    if (composed_.size() + 1 > shortRows.size() / 2) {
        longRows.resize(2 * (composed_.size() + 1));
        buffer = longRows.data();
    }
    return boundedDistance(
               characters.size(), composed_.size(), allowance_,
               [&](std::size_t i, std::size_t j) { return characters[i] == composed_[j]; }, buffer)
        .has_value();
}

bool NearWord::isNearAscii(QStringView text, text::TextRange word, std::vector<qsizetype>& rows) const {
    // A character beyond ASCII matches no ASCII unit and costs an edit. The token "café" has one
    // and an allowance of 1, so "cafe" is still near at distance 1, while a token with more of
    // them than its allowance is refused at once.
    if (std::abs(word.length() - characters()) > allowance_ || beyondAscii_ > allowance_)
        return false;
    // The rows are sized by the token, not the word, so a caller can reuse one vector for word
    // after word.
    rows.resize(2 * (asciiSymbols_.size() + 1));
    const char16_t* units = text.utf16() + word.lower;
    return boundedDistance(
               static_cast<std::size_t>(word.length()), asciiSymbols_.size(), allowance_,
               [&](std::size_t i, std::size_t j) {
                   return SearchTokenizer::asciiLower(units[i]) == asciiSymbols_[j];
               },
               rows.data())
        .has_value();
}

} // namespace tavrine
