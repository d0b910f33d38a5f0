/*
 * Condenses text into a 64-bit set of the characters it contains, which passesCharBitmask can
 * compare with a few bit operations. Raw ASCII text needs one table lookup per byte. Once a byte
 * of 0x80 or above is seen, that result is dropped and the text is folded character by character
 * instead.
 */
#include "sievemark/Prefilters.h"

namespace sievemark {

namespace {

constexpr std::array<std::uint64_t, 256> makeLookup() {
    std::array<std::uint64_t, 256> table{};
    for (unsigned letter = 0; letter < 26; ++letter) {
        // Both cases share a bit ('b' and 'B' set bit 1), so raw ASCII needs no folding first.
        table['a' + letter] = 1ULL << letter;
        table['A' + letter] = 1ULL << letter;
    }
    for (unsigned digit = 0; digit < 10; ++digit)
        table['0' + digit] = 1ULL << (26 + digit);
    table['_'] = 1ULL << 36;
    for (unsigned byte = 0x80; byte < 0x100; ++byte)
        table[byte] = 1ULL << 63;
    return table;
}

constexpr std::array<std::uint64_t, 256> lookup = makeLookup();

std::uint64_t asciiBits(std::uint8_t byte) {
    // Without the mask, the marker in bit 63 would pass for the last two-byte bucket, 37 + 26.
    // Bytes without an entry, such as a space, add nothing.
    return lookup[byte] & charBitmaskMask;
}

std::uint64_t twoByteBit(std::uint8_t lead, std::uint8_t second) {
    // For C3 A9 the XOR is 0x6A, or 106, and 106 % 27 = 25, so bit 62 is set. Different letters
    // can share a bucket.
    return 1ULL << charBitmaskBit2Byte(lead, second);
}

} // namespace

const std::array<std::uint64_t, 256>& charBitmaskLookup() {
    return lookup;
}

std::uint64_t computeCharBitmask(ByteSpan folded) {
    std::uint64_t mask = 0;
    const std::size_t n = folded.size();
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t c = folded[i];
        // A lead as the last byte has no second byte to read; it takes the other branch, which
        // adds no bit for it.
        if (isMultiByteLead(c) && i + 1 < n) {
            mask |= twoByteBit(c, folded[i + 1]);
            i += 2;
        } else {
            mask |= asciiBits(c);
            ++i;
        }
    }
    return mask;
}

CharBitmaskCheck computeCharBitmaskWithASCIICheck(ByteSpan raw) {
    // Four independent chains of ORs, so the loop is not held up waiting on the previous OR.
    std::uint64_t lanes[4] = {0, 0, 0, 0};
    const std::size_t n = raw.size();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        lanes[0] |= lookup[raw[i]];
        lanes[1] |= lookup[raw[i + 1]];
        lanes[2] |= lookup[raw[i + 2]];
        lanes[3] |= lookup[raw[i + 3]];
    }
    for (; i < n; ++i)
        lanes[0] |= lookup[raw[i]];
    const std::uint64_t all = lanes[0] | lanes[1] | lanes[2] | lanes[3];
    // The marker survives the ORs from whichever lane saw it. When it is clear, the union needs no
    // masking.
    if (all & (1ULL << 63))
        return {computeCharBitmaskCaseInsensitive(raw), false};
    return {all, true};
}

std::uint64_t computeCharBitmaskCaseInsensitive(ByteSpan raw) {
    // The rule of computeCharBitmask, applied to each character as folding would write it.
    std::uint64_t mask = 0;
    std::size_t i = 0;
    while (i < raw.size()) {
        const FoldedCharacter folded = foldCharacter(raw, i);
        if (folded.size == 1)
            mask |= asciiBits(folded.bytes[0]);
        else if (folded.size == 2 && isMultiByteLead(folded.bytes[0]))
            mask |= twoByteBit(folded.bytes[0], folded.bytes[1]);
        // Steps by the raw bytes consumed, not by the size of the folded form.
        i += folded.length;
    }
    return mask;
}

} // namespace sievemark
