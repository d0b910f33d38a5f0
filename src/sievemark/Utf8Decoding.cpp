/*
 * Validates, decodes and encodes UTF-8 one sequence at a time. validUtf8SequenceLength alone
 * judges whether a multi-byte sequence is well formed: isValidUtf8 steps through the text by the
 * lengths it returns, and decodeValidUtf8 extracts payload bits only after it has accepted the
 * sequence. appendUtf8 goes the other way, from scalar to bytes. Nothing is kept between calls;
 * the position lives in the index the caller passes.
 */
#include "sievemark/Utf8Decoding.h"

namespace sievemark {

namespace {

unsigned char byteAt(std::string_view text, std::size_t index) {
    return static_cast<unsigned char>(text[index]);
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

} // namespace

std::size_t validUtf8SequenceLength(std::string_view text, std::size_t index) {
    if (index >= text.size())
        return 0;
    const unsigned char lead = byteAt(text, index);
    const std::size_t remaining = text.size() - index;
    if (lead < 0x80)
        return 1;
    // The ranges of the second byte exclude overlong forms, surrogates and values above U+10FFFF.
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    std::size_t length = 0;
    // C0 and C1 could only start overlong forms of ASCII, so they fall to the last branch together
    // with stray continuation bytes and F5 to FF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            secondLow = 0xA0;
        else if (lead == 0xED)
            secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            secondLow = 0x90;
        else if (lead == 0xF4)
            secondHigh = 0x8F;
    } else {
        return 0;
    }
    // Must precede the reads below: it keeps every index up to index + length - 1 inside the text.
    if (remaining < length)
        return 0;
    const unsigned char second = byteAt(text, index + 1);
    if (second < secondLow || second > secondHigh)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!isContinuation(byteAt(text, index + i)))
            return 0;
    return length;
}

bool isValidUtf8(std::string_view text) {
    std::size_t index = 0;
    while (index < text.size()) {
        if (byteAt(text, index) < 0x80) {
            ++index;
            continue;
        }
        const std::size_t length = validUtf8SequenceLength(text, index);
        if (length == 0)
            return false;
        index += length;
    }
    return true;
}

// At or past the end this returns U+FFFD without moving index, so a loop has to test index against
// the size, not the result.
char32_t decodeValidUtf8(std::string_view text, std::size_t& index) {
    const std::size_t length = validUtf8SequenceLength(text, index);
    if (length == 0) {
        // Misuse, not input: stay in bounds and make progress.
        if (index < text.size())
            ++index;
        return 0xFFFD;
    }
    const unsigned char lead = byteAt(text, index);
    char32_t scalar = lead;
    if (length == 2)
        scalar = lead & 0x1Fu;
    else if (length == 3)
        scalar = lead & 0x0Fu;
    else if (length == 4)
        scalar = lead & 0x07u;
    // Each continuation byte adds six low bits: C3 A9 starts as 3, then (3 << 6) | 0x29 gives
    // 0xE9.
    for (std::size_t i = 1; i < length; ++i)
        scalar = (scalar << 6) | (byteAt(text, index + i) & 0x3Fu);
    index += length;
    return scalar;
}

void appendUtf8(std::string& out, char32_t scalar) {
    const auto byte = [](char32_t bits) { return static_cast<char>(static_cast<unsigned char>(bits)); };
    if (scalar < 0x80) {
        out += byte(scalar);
    } else if (scalar < 0x800) {
        out += byte(0xC0 | (scalar >> 6));
        out += byte(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
        // The 16 bits split 4 + 6 + 6: 0x20AC gives 0x2, 0x02 and 0x2C, hence E2 82 AC.
        out += byte(0xE0 | (scalar >> 12));
        out += byte(0x80 | ((scalar >> 6) & 0x3F));
        out += byte(0x80 | (scalar & 0x3F));
    } else {
        out += byte(0xF0 | (scalar >> 18));
        out += byte(0x80 | ((scalar >> 12) & 0x3F));
        out += byte(0x80 | ((scalar >> 6) & 0x3F));
        out += byte(0x80 | (scalar & 0x3F));
    }
}

} // namespace sievemark
