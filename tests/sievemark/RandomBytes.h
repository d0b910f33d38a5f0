#pragma once

// Random texts over the first few lowercase letters, for tests that compare a fast path with the
// full algorithm exhaustively-ish over a small alphabet.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sievemark::randomtext {

inline std::vector<std::uint8_t> randomBytes(std::mt19937& random, std::size_t minLength,
                                             std::size_t maxLength, char letters) {
    std::uniform_int_distribution<std::size_t> length(minLength, maxLength);
    std::uniform_int_distribution<int> letter(0, letters - 1);
    std::vector<std::uint8_t> bytes(length(random));
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>('a' + letter(random));
    return bytes;
}

inline std::string text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

} // namespace sievemark::randomtext
