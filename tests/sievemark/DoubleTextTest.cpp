/*
 * Checks how doubles are written as text, in a plain form and a JSON form, and that both read back
 * to the same bits. Fixed cases pin the exact spelling around the limits where plain notation
 * changes to exponent notation. Random bit patterns then cover the whole range of finite values
 * through readBack, and a run of whole numbers checks the ".0" ending.
 */
#include "sievemark/DoubleText.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace sievemark {
namespace {

// The end pointer must reach the end of the text, or trailing characters would go unnoticed.
// EXPECT is used because GoogleTest's ASSERT macros work only in functions returning void.
double readBack(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(error, std::errc{}) << text;
    EXPECT_EQ(end, text.data() + text.size()) << text;
    return value;
}

TEST(DoubleText, PlainRangeHasFractionalPartAndExponentFormOutside) {
    struct Case {
        double value;
        const char* text;
        const char* json;
    };
    // The two forms differ only for whole values in the plain range, where JSON drops the ".0";
    // the sign of negative zero is kept in both.
    const Case cases[] = {
        {1.0, "1.0", "1"},
        {1.5, "1.5", "1.5"},
        {0.003, "0.003", "0.003"},
        {0.85, "0.85", "0.85"},
        {0.0, "0.0", "0"},
        {-0.0, "-0.0", "-0"},
        {-2.0, "-2.0", "-2"},
        {16.0, "16.0", "16"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
        {1e-4, "0.0001", "0.0001"},                                     // smallest plain value
        {1e-5, "1e-05", "1e-05"},                                       // just below it
        {9007199254740991.0, "9007199254740991.0", "9007199254740991"}, // 2^53 - 1, the largest plain value
        {9007199254740992.0, "9.007199254740992e+15", "9.007199254740992e+15"},
        {1e16, "1e+16", "1e+16"},
        {1.5e-7, "1.5e-07", "1.5e-07"},
        {5e-324, "5e-324", "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308", "1.7976931348623157e+308"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(doubleText(c.value), c.text);
        EXPECT_EQ(doubleJsonText(c.value), c.json);
    }
}

TEST(DoubleText, NonFiniteValues) {
    EXPECT_EQ(doubleText(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(doubleText(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(doubleText(-std::numeric_limits<double>::infinity()), "-inf");
}

// Every finite double reads back exactly from both texts, and whole values in the plain range keep ".0".
TEST(DoubleText, RandomBitPatternsRoundTrip) {
    std::mt19937_64 random(20240501);
    for (int i = 0; i < 20000; ++i) {
        const double value = std::bit_cast<double>(random());
        // Patterns for NaN and infinity, about one in 2048, are skipped, since only finite values
        // must round-trip.
        if (!std::isfinite(value))
            continue;
        const std::string text = doubleText(value);
        const std::string json = doubleJsonText(value);
        SCOPED_TRACE(text);
        // Bits are compared because == would accept 0.0 for -0.0.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(readBack(text)), std::bit_cast<std::uint64_t>(value));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(readBack(json)), std::bit_cast<std::uint64_t>(value));
        // A point or an exponent keeps the text from looking like an integer.
        EXPECT_TRUE(text.find_first_of(".en") != std::string::npos);
    }
    // Random patterns seldom give small whole numbers, so these are stepped through separately.
    // The step of 997 from -100000 does not land on zero.
    for (std::int64_t whole = -100000; whole <= 100000; whole += 997) {
        const std::string text = doubleText(static_cast<double>(whole));
        EXPECT_EQ(text, std::to_string(whole) + ".0");
    }
}

} // namespace
} // namespace sievemark
