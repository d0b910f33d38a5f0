#include "sievemark/TextFolding.h"

#include <algorithm>

namespace sievemark {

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
            out[k] = foldASCII(in[k]);
        if (mapped)
            for (std::size_t k = 0; k < count; ++k)
                mapping[k] = static_cast<std::int64_t>(k);
        return count;
    }

    // Each output byte maps to the first input byte of its character.
    const ByteSpan input = from.first(count);
    std::size_t i = 0;
    std::size_t o = 0;
    while (i < count) {
        const FoldedCharacter folded = foldCharacter(input, i);
        for (std::size_t k = 0; k < folded.size; ++k, ++o) {
            out[o] = folded.bytes[k];
            if (mapped)
                mapping[o] = static_cast<std::int64_t>(i);
        }
        i += folded.length;
    }
    return o;
}

} // namespace sievemark
