#pragma once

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

} // namespace sievemark
