/*
 * Covers two ways to get a colour from text. The palette reads a colour name or hex string, writes
 * a colour back as hex, picks the check mark drawn on a swatch, and tells palette names from
 * custom selections. The filter colour accepts any text and derives one of seven system colours
 * from its characters, so the same text gives the same colour each time.
 */
#include "core/appearance/BadgePalette.h"
#include "core/appearance/FilterColor.h"

#include "core/appearance/AppearanceTestSupport.h"
#include "support/TableRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrine;

namespace {

// Both sides are optional: no input gives no colour, and neither does input that can't be read.
struct ColorCase {
    std::optional<QString> given;
    std::optional<AppearanceColor> color;
};

TEST(BadgePaletteTest, NamesInAnyCaseAndSixHexDigitsBetweenHashesAreColours) {
    const auto named = [](SystemColor color) { return std::optional(AppearanceColor::system(color)); };
    // The hex pairs of 1E90FF in decimal: 1E is 30, 90 is 144 and FF is 255, each divided by 255.
    const auto dodgerBlue = std::optional(AppearanceColor::rgb(30 / 255.0, 144 / 255.0, 1));
    // Hashes are dropped from both ends, so "##1E90FF#" reads like "1e90ff", and exactly six hex
    // digits must remain. "+1E90F" and " 1E90F" are six characters long but hold only five digits;
    // a number parser that takes a sign or skips white space would let them through. Spaces are
    // not trimmed from names either.
    const ColorCase cases[] = {
        {std::nullopt, std::nullopt},
        {u"blue"_qs, named(SystemColor::blue)},
        {u"BLUE"_qs, named(SystemColor::blue)},
        {u"Blue"_qs, named(SystemColor::blue)},
        {u" blue"_qs, std::nullopt},
        {u"grey"_qs, named(SystemColor::gray)},
        {u"Gray"_qs, named(SystemColor::gray)},
        {u"yellow"_qs, named(SystemColor::yellow)},
        {u"teal"_qs, std::nullopt},
        {u"#1E90FF"_qs, dodgerBlue},
        {u"1e90ff"_qs, dodgerBlue},
        {u"##1E90FF#"_qs, dodgerBlue},
        {u"#1E90F"_qs, std::nullopt},
        {u"#1E90FFAA"_qs, std::nullopt},
        {u"#GGGGGG"_qs, std::nullopt},
        {u"+1E90F"_qs, std::nullopt},
        {u" 1E90F"_qs, std::nullopt},
        {u"#1E 90F"_qs, std::nullopt},
        {u"#"_qs, std::nullopt},
        {u""_qs, std::nullopt},
        {u"#000000"_qs, AppearanceColor::black()},
    };
    for (const ColorCase& c : cases)
        EXPECT_EQ(BadgePalette::optionalColor(c.given), c.color)
            << c.given.value_or(u"(none)"_qs).toStdString();
}

TEST(BadgePaletteTest, HexStringsRoundHalvesAwayFromZeroAndDropOpacity) {
    // 0.5 * 255 = 127.5 rounds up to 128, which is 80 in hex. The alpha of 0.3 leaves no trace.
    EXPECT_EQ(BadgePalette::hexString(SrgbColor{1, 0.5, 0, 0.3}), u"#FF8000"_qs);
    EXPECT_EQ(BadgePalette::hexString(SrgbColor{30 / 255.0, 144 / 255.0, 1, 1}), u"#1E90FF"_qs);
    // -0.2 is held at 00 and 1.3 at FF, while 0.999 * 255 = 254.7 reaches FF by rounding.
    EXPECT_EQ(BadgePalette::hexString(SrgbColor{-0.2, 1.3, 0.999, 1}), u"#00FFFF"_qs) << "clamped";
    // NaN and infinity have no byte value, and clamping would turn infinity into a plausible FF,
    // so the answer is no string at all.
    EXPECT_EQ(BadgePalette::hexString(SrgbColor{std::nan(""), 0, 0, 1}), std::nullopt);
    EXPECT_EQ(BadgePalette::hexString(SrgbColor{std::numeric_limits<double>::infinity(), 0, 0, 1}),
              std::nullopt);
    // A fixed colour survives the round trip through its string.
    const SrgbColor color = BadgePalette::optionalColor(u"#7f00ab"_qs)->resolved({});
    // The digits come back in upper case, so the round trip keeps the colour but not the spelling.
    EXPECT_EQ(BadgePalette::hexString(color), u"#7F00AB"_qs);
}

TEST(BadgePaletteTest, SwatchCheckMarksAreDarkOnLightSwatchesAndTheWellMarksCustomSelections) {
    // "Pink" with a capital shows that the lookup ignores case.
    for (const char16_t* name : {u"yellow", u"cyan", u"Pink"})
        EXPECT_EQ(BadgePalette::contrastColor(QString::fromUtf16(name)), AppearanceColor::black(0.75));
    for (const char16_t* name : {u"green", u"blue", u"orange", u"red", u"purple", u"gray"})
        EXPECT_EQ(BadgePalette::contrastColor(QString::fromUtf16(name)), AppearanceColor::white());

    EXPECT_FALSE(BadgePalette::isCustomSelection(u"Blue"_qs)) << "compared lower-cased";
    EXPECT_FALSE(BadgePalette::isCustomSelection(u"gray"_qs));
    // Only palette names count as not custom, so "grey" is custom here although optionalColor
    // reads it as gray. The empty string and the padded " blue" are custom too.
    for (const char16_t* selection : {u"#FF8000", u"", u"grey", u" blue", u"teal"})
        EXPECT_TRUE(BadgePalette::isCustomSelection(QString::fromUtf16(selection)))
            << QString::fromUtf16(selection).toStdString();
}

// A filter text and the system colour its character sum should select.
struct FilterCase {
    const char16_t* value;
    SystemColor color;
};

void PrintTo(const FilterCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "value", c.value);
}

class FilterColorTest : public ::testing::TestWithParam<FilterCase> {};

// The sum modulo 7 is the index of the colour, so reordering the seven colours would repaint
// existing filters.
TEST_P(FilterColorTest, TheLowerCasedCodePointSumPicksOneOfSevenColours) {
    EXPECT_EQ(filterColor(QString::fromUtf16(GetParam().value)), AppearanceColor::system(GetParam().color));
}

INSTANTIATE_TEST_SUITE_P(Values, FilterColorTest,
                         ::testing::Values(FilterCase{u"", SystemColor::green},
                                           FilterCase{u"abc", SystemColor::green},    // 294 = 42 * 7
                                           FilterCase{u"git", SystemColor::orange},   // 324 % 7 = 2
                                           FilterCase{u"Git", SystemColor::orange},   // lower-cased first
                                           FilterCase{u"a", SystemColor::yellow},     // 97 % 7 = 6
                                           FilterCase{u"k8s", SystemColor::cyan},     // 278 % 7 = 5
                                           FilterCase{u"\u00C4B", SystemColor::pink}, // 228 + 98 = 326
                                           // One code point, 128512 % 7 = 6; its two UTF-16 units would sum
                                           // to a multiple of 7.
                                           FilterCase{u"\U0001F600", SystemColor::yellow}));

} // namespace
