#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace sievemark {

// The matcher works on UTF-8 bytes, never on decoded characters.
using ByteSpan = std::span<const std::uint8_t>;

inline ByteSpan utf8Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Folds UTF-8 bytes into comparable bytes: ASCII lower-cased, accented Latin-1 letters reduced to their base
// letter, Greek and Cyrillic capitals lower-cased, typographic quotes and dashes reduced to ASCII, combining
// marks dropped. Output is never longer than input. When `mapping` is not empty, mapping[k] receives the
// index of the first input byte of the character that produced output byte k. With `isASCII` every byte is
// folded alone. Input that does not fit `into` (or a non-empty `mapping`) is not read. Returns the bytes
// written.
std::size_t lowercaseUTF8(ByteSpan from, std::span<std::uint8_t> into, std::span<std::int64_t> mapping,
                          bool isASCII);

constexpr std::uint8_t lowercaseASCII(std::uint8_t byte) {
    return byte >= 0x41 && byte <= 0x5A ? static_cast<std::uint8_t>(byte + 0x20) : byte;
}

// The grave accent is typed for an apostrophe often enough to treat them alike.
constexpr std::uint8_t confusableASCIIToCanonical(std::uint8_t byte) {
    return byte == 0x60 ? 0x27 : byte;
}

// How an ASCII byte folds.
constexpr std::uint8_t foldASCII(std::uint8_t byte) {
    return confusableASCIIToCanonical(lowercaseASCII(byte));
}

// Combining diacritical marks U+0300-U+036F.
constexpr bool isCombiningMark(std::uint8_t lead, std::uint8_t second) {
    return (lead == 0xCC && second >= 0x80 && second <= 0xBF) ||
           (lead == 0xCD && second >= 0x80 && second <= 0xAF);
}

// Second byte of a C3 pair: capitals (except the multiplication sign) to their small letters.
constexpr std::uint8_t lowercaseLatinExtended(std::uint8_t second) {
    return second >= 0x80 && second <= 0x9E && second != 0x97 ? static_cast<std::uint8_t>(second + 0x20)
                                                              : second;
}

// Lower-cased second byte of a C3 pair to its ASCII base letter, or 0 when it has none.
constexpr std::uint8_t latin1ToASCII(std::uint8_t second) {
    if (second >= 0xA0 && second <= 0xA5)
        return 'a';
    if (second == 0xA7)
        return 'c';
    if (second >= 0xA8 && second <= 0xAB)
        return 'e';
    if (second >= 0xAC && second <= 0xAF)
        return 'i';
    if (second == 0xB1)
        return 'n';
    if (second >= 0xB2 && second <= 0xB6)
        return 'o';
    if (second >= 0xB9 && second <= 0xBC)
        return 'u';
    if (second == 0xBD || second == 0xBF)
        return 'y';
    return 0;
}

constexpr std::pair<std::uint8_t, std::uint8_t> lowercaseGreek(std::uint8_t lead, std::uint8_t second) {
    if (lead == 0xCE && second >= 0x91 && second <= 0x9F)
        return {0xCE, static_cast<std::uint8_t>(second + 0x20)};
    if (lead == 0xCE && second >= 0xA0 && second <= 0xA9 && second != 0xA2)
        return {0xCF, static_cast<std::uint8_t>(second - 0x20)};
    return {lead, second};
}

constexpr std::pair<std::uint8_t, std::uint8_t> lowercaseCyrillic(std::uint8_t lead, std::uint8_t second) {
    if (lead == 0xD0 && second >= 0x90 && second <= 0x9F)
        return {0xD0, static_cast<std::uint8_t>(second + 0x20)};
    if (lead == 0xD0 && second >= 0xA0 && second <= 0xAF)
        return {0xD1, static_cast<std::uint8_t>(second - 0x20)};
    if (lead == 0xD0 && second >= 0x80 && second <= 0x8F)
        return {0xD1, static_cast<std::uint8_t>(second + 0x10)};
    return {lead, second};
}

// No-break space, acute accent and the apostrophe-like modifier letters; 0 when the pair stays.
constexpr std::uint8_t confusable2ByteToASCII(std::uint8_t lead, std::uint8_t second) {
    if (lead == 0xC2 && second == 0xA0)
        return ' ';
    if (lead == 0xC2 && second == 0xB4)
        return '\'';
    if (lead == 0xCA && (second == 0xBB || second == 0xBC))
        return '\'';
    return 0;
}

// Typographic quotes, dashes and the minus sign after an E2 lead; 0 when the sequence stays.
constexpr std::uint8_t confusable3ByteToASCII(std::uint8_t second, std::uint8_t third) {
    if (second == 0x80) {
        if (third == 0x98 || third == 0x99)
            return '\'';
        if (third == 0x9C || third == 0x9D)
            return '"';
        if (third >= 0x90 && third <= 0x94)
            return '-';
    }
    if (second == 0x88 && third == 0x92)
        return '-';
    return 0;
}

// Lead bytes of the two-byte letters that take part in case folding and in the character mask.
constexpr bool isMultiByteLead(std::uint8_t byte) {
    return byte == 0xC3 || byte == 0xCE || byte == 0xCF || byte == 0xD0 || byte == 0xD1;
}

constexpr bool isLatinExtendedLead(std::uint8_t byte) {
    return byte == 0xC3;
}

// What folding makes of one character: the one reading of the byte sequences above, which the folding,
// the character mask, the word starts and the Smith-Waterman bonuses all walk.
struct FoldedCharacter {
    enum class Kind : std::uint8_t {
        ascii,      // an ASCII byte
        loneByte,   // a byte of 0x80 or above that starts no sequence folding knows; copied as it is
        sequence,   // a sequence folding knows: lower-cased, reduced to its ASCII base letter, or kept
        confusable, // a typographic quote, dash or space reduced to one ASCII byte
        mark,       // a combining mark, dropped
    };

    Kind kind = Kind::ascii;
    std::uint8_t length = 1; // input bytes read
    std::uint8_t size = 1;   // folded bytes, 0 to 3
    std::array<std::uint8_t, 3> bytes{};
};

// Folds the character at from[i] (i below from.size()); reads no byte past the end of `from`, so a sequence
// cut short there is read as lone bytes.
constexpr FoldedCharacter foldCharacter(ByteSpan from, std::size_t i) {
    using Kind = FoldedCharacter::Kind;
    const std::uint8_t c = from[i];
    if (c < 0x80)
        return {Kind::ascii, 1, 1, {foldASCII(c), 0, 0}};
    const std::size_t left = from.size() - i;
    if (left >= 2) {
        const std::uint8_t second = from[i + 1];
        if (c == 0xC3) {
            const std::uint8_t lower = lowercaseLatinExtended(second);
            if (const std::uint8_t ascii = latin1ToASCII(lower))
                return {Kind::sequence, 2, 1, {ascii, 0, 0}};
            return {Kind::sequence, 2, 2, {c, lower, 0}};
        }
        if (isCombiningMark(c, second))
            return {Kind::mark, 2, 0, {}};
        if (c == 0xCE || c == 0xCF) {
            const auto [lead, tail] = lowercaseGreek(c, second);
            return {Kind::sequence, 2, 2, {lead, tail, 0}};
        }
        if (c == 0xD0 || c == 0xD1) {
            const auto [lead, tail] = lowercaseCyrillic(c, second);
            return {Kind::sequence, 2, 2, {lead, tail, 0}};
        }
        if (c == 0xC2 || c == 0xCA) {
            if (const std::uint8_t ascii = confusable2ByteToASCII(c, second))
                return {Kind::confusable, 2, 1, {ascii, 0, 0}};
            return {Kind::sequence, 2, 2, {c, second, 0}};
        }
        if (c == 0xE2 && left >= 3) {
            const std::uint8_t third = from[i + 2];
            if (const std::uint8_t ascii = confusable3ByteToASCII(second, third))
                return {Kind::confusable, 3, 1, {ascii, 0, 0}};
            return {Kind::sequence, 3, 3, {c, second, third}};
        }
    }
    return {Kind::loneByte, 1, 1, {c, 0, 0}};
}

} // namespace sievemark
