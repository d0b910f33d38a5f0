#include "sievemark/TextFolding.h"

#include <algorithm>

namespace sievemark {

namespace {

std::uint8_t foldASCIIByte(std::uint8_t byte) {
    return confusableASCIIToCanonical(lowercaseASCII(byte));
}

} // namespace

std::size_t lowercaseUTF8(ByteSpan from, std::span<std::uint8_t> into, std::span<std::int64_t> mapping,
                          bool isASCII) {
    std::size_t count = std::min(from.size(), into.size());
    if (!mapping.empty())
        count = std::min(count, mapping.size());
    const bool mapped = !mapping.empty();
    const std::uint8_t* in = from.data();
    std::uint8_t* out = into.data();

    if (isASCII) {
        // A plain loop over independent bytes: the compiler vectorises it.
        for (std::size_t k = 0; k < count; ++k)
            out[k] = foldASCIIByte(in[k]);
        if (mapped)
            for (std::size_t k = 0; k < count; ++k)
                mapping[k] = static_cast<std::int64_t>(k);
        return count;
    }

    std::size_t i = 0;
    std::size_t o = 0;
    auto emit = [&](std::uint8_t byte, std::size_t origin) {
        out[o] = byte;
        if (mapped)
            mapping[o] = static_cast<std::int64_t>(origin);
        ++o;
    };
    while (i < count) {
        const std::uint8_t c = in[i];
        if (c < 0x80) {
            emit(foldASCIIByte(c), i);
            ++i;
            continue;
        }
        const bool hasSecond = i + 1 < count;
        const std::uint8_t second = hasSecond ? in[i + 1] : 0;
        if (c == 0xC3 && hasSecond) {
            const std::uint8_t lower = lowercaseLatinExtended(second);
            if (const std::uint8_t ascii = latin1ToASCII(lower)) {
                emit(ascii, i);
            } else {
                emit(0xC3, i);
                emit(lower, i);
            }
            i += 2;
        } else if ((c == 0xCC || c == 0xCD) && hasSecond && isCombiningMark(c, second)) {
            i += 2;
        } else if ((c == 0xCE || c == 0xCF) && hasSecond) {
            const auto [lead, tail] = lowercaseGreek(c, second);
            emit(lead, i);
            emit(tail, i);
            i += 2;
        } else if ((c == 0xD0 || c == 0xD1) && hasSecond) {
            const auto [lead, tail] = lowercaseCyrillic(c, second);
            emit(lead, i);
            emit(tail, i);
            i += 2;
        } else if ((c == 0xC2 || c == 0xCA) && hasSecond) {
            if (const std::uint8_t ascii = confusable2ByteToASCII(c, second)) {
                emit(ascii, i);
            } else {
                emit(c, i);
                emit(second, i);
            }
            i += 2;
        } else if (c == 0xE2 && i + 2 < count) {
            const std::uint8_t third = in[i + 2];
            if (const std::uint8_t ascii = confusable3ByteToASCII(second, third)) {
                emit(ascii, i);
            } else {
                emit(c, i);
                emit(second, i);
                emit(third, i);
            }
            i += 3;
        } else {
            emit(c, i);
            ++i;
        }
    }
    return o;
}

} // namespace sievemark
