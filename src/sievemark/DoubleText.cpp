#include "sievemark/DoubleText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace sievemark {

namespace {

// Up to here every whole double is exact, so the plain form shows no invented digits.
constexpr double kPlainUpperBound = 9007199254740992.0; // 2^53
constexpr double kPlainLowerBound = 1e-4;

std::string shortest(double value, std::chars_format format) {
    // 24 characters hold any shortest scientific form; the plain range stays below 2^53, whose shortest fixed
    // form has at most 16 digits before the point and 4 + 17 after it.
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format);
    if (error != std::errc{})
        return {}; // not reached: the buffer is large enough for every finite double in both forms used here
    return std::string(buffer.data(), end);
}

} // namespace

std::string doubleText(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    const double magnitude = std::fabs(value);
    if (magnitude != 0 && (magnitude < kPlainLowerBound || magnitude >= kPlainUpperBound))
        return shortest(value, std::chars_format::scientific);
    std::string text = shortest(value, std::chars_format::fixed);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

std::string doubleJsonText(double value) {
    std::string text = doubleText(value);
    if (text.size() > 2 && text.ends_with(".0"))
        text.resize(text.size() - 2);
    return text;
}

} // namespace sievemark
