#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sievemark {

// Canonical equivalence of UTF-8 texts without ICU: both sides are compared in their canonical decomposition
// (NFD), so a precomposed "é" equals "e" followed by U+0301, and combining marks of different classes may
// come in any order. Text that is not valid UTF-8 is equal only to the same bytes.
bool canonicallyEquivalent(std::string_view a, std::string_view b);

// A hash consistent with canonicallyEquivalent: equivalent texts hash alike.
std::uint64_t canonicalHash(std::string_view text);

// Unicode data behind the two functions above, for one scalar value.
std::uint8_t canonicalCombiningClass(char32_t scalar);
// Appends the full canonical decomposition of scalar (Hangul syllables included), or scalar itself when it
// has none.
void appendCanonicalDecomposition(char32_t scalar, std::u32string& out);

} // namespace sievemark
