#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sievemark {

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequence.
bool isValidUtf8(std::string_view text);

// Length in bytes of the well-formed sequence starting at text[index], or 0 when there is none.
std::size_t validUtf8SequenceLength(std::string_view text, std::size_t index);

// Decodes the scalar at text[index] and advances index past it. Meant for validated text; an ill-formed
// byte gives U+FFFD and advances by one.
char32_t decodeValidUtf8(std::string_view text, std::size_t& index);

// Appends the UTF-8 form of a scalar value (not a surrogate, at most U+10FFFF).
void appendUtf8(std::string& out, char32_t scalar);

} // namespace sievemark
