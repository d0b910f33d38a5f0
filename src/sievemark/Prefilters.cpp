#include "sievemark/Prefilters.h"

namespace sievemark {

namespace {

constexpr std::array<std::uint64_t, 256> makeLookup() {
    std::array<std::uint64_t, 256> table{};
    for (unsigned letter = 0; letter < 26; ++letter) {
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
    return lookup[byte] & charBitmaskMask;
}

std::uint64_t twoByteBit(std::uint8_t lead, std::uint8_t second) {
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
    if (all & (1ULL << 63))
        return {computeCharBitmaskCaseInsensitive(raw), false};
    return {all, true};
}

std::uint64_t computeCharBitmaskCaseInsensitive(ByteSpan raw) {
    std::uint64_t mask = 0;
    const std::size_t n = raw.size();
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t c = raw[i];
        if (c < 0x80) {
            mask |= asciiBits(c);
            ++i;
            continue;
        }
        const bool hasSecond = i + 1 < n;
        const std::uint8_t second = hasSecond ? raw[i + 1] : 0;
        if (c == 0xC3 && hasSecond) {
            const std::uint8_t lower = lowercaseLatinExtended(second);
            if (const std::uint8_t ascii = latin1ToASCII(lower))
                mask |= asciiBits(ascii);
            else
                mask |= twoByteBit(0xC3, lower);
            i += 2;
        } else if ((c == 0xCE || c == 0xCF) && hasSecond) {
            const auto [lead, tail] = lowercaseGreek(c, second);
            mask |= twoByteBit(lead, tail);
            i += 2;
        } else if ((c == 0xD0 || c == 0xD1) && hasSecond) {
            const auto [lead, tail] = lowercaseCyrillic(c, second);
            mask |= twoByteBit(lead, tail);
            i += 2;
        } else if ((c == 0xCC || c == 0xCD) && hasSecond && isCombiningMark(c, second)) {
            i += 2;
        } else if ((c == 0xC2 || c == 0xCA) && hasSecond) {
            if (const std::uint8_t ascii = confusable2ByteToASCII(c, second))
                mask |= asciiBits(ascii);
            i += 2;
        } else if (c == 0xE2 && i + 2 < n) {
            if (const std::uint8_t ascii = confusable3ByteToASCII(second, raw[i + 2]))
                mask |= asciiBits(ascii);
            i += 3;
        } else {
            ++i;
        }
    }
    return mask;
}

} // namespace sievemark
