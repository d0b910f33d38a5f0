#pragma once

#include "sievemark/MatchConfig.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace sievemark {

// How the bonus rules see a byte.
enum class ByteClass : std::uint8_t { whitespace, delimiter, digit, upper, lower, other };

constexpr ByteClass classOf(std::uint8_t byte) {
    if (byte == '\t' || byte == ' ')
        return ByteClass::whitespace;
    if (byte == '/' || byte == ':' || byte == ';' || byte == '|')
        return ByteClass::delimiter;
    if (byte >= '0' && byte <= '9')
        return ByteClass::digit;
    if (byte >= 'A' && byte <= 'Z')
        return ByteClass::upper;
    if (byte >= 'a' && byte <= 'z')
        return ByteClass::lower;
    return ByteClass::other;
}

// classOf for every byte, for loops over whole candidates.
inline constexpr std::array<ByteClass, 256> byteClasses = [] {
    std::array<ByteClass, 256> classes{};
    for (unsigned byte = 0; byte < 256; ++byte)
        classes[byte] = classOf(static_cast<std::uint8_t>(byte));
    return classes;
}();

// The configuration as 32-bit values, each clamped into range, so that no sum of scores can overflow; with
// the bonus of an ASCII byte for every pair of classes it and the byte before it can have, worked out once
// rather than by the rules' branches for every byte.
struct SmithWatermanWeights : SmithWatermanWeightFields<std::int32_t> {
    static constexpr std::size_t classCount = 6;

    std::array<std::int32_t, classCount * classCount> bonusByClasses{}; // [class before][own class]

    explicit SmithWatermanWeights(const SmithWatermanConfig& config);

    // Bonus of a byte from its own class and the class of the byte before it (both unfolded).
    std::int32_t asciiBonus(std::uint8_t prev, std::uint8_t current) const {
        return bonusByClasses[static_cast<std::size_t>(byteClasses[prev]) * classCount +
                              static_cast<std::size_t>(byteClasses[current])];
    }
};

} // namespace sievemark
