/*
 * Checks how a font preset turns into a font descriptor: a table pairs five presets with the
 * design and width they should give, and separate tests cover the compact preset and the numbers
 * of the weights.
 */
#include "core/appearance/AppFontResolver.h"
#include "core/appearance/AppearanceTestSupport.h"
#include "support/TableRows.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

struct FontCase {
    AppFontPreset preset;
    FontDesign design;
    FontWidth width;
};

// GoogleTest calls this to describe a row when a check fails; the preset alone tells the rows
// apart.
void PrintTo(const FontCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "preset", c.preset);
}

class AppFontResolverTest : public ::testing::TestWithParam<FontCase> {};

TEST_P(AppFontResolverTest, ThePresetPicksTheFaceAndPassesSizeAndWeightThrough) {
    const FontCase& c = GetParam();
    // Both ends of the weight scale and its middle, with a fractional size, so a clamped weight or
    // a rounded size would fail.
    for (const FontWeight weight : {FontWeight::ultraLight, FontWeight::regular, FontWeight::black}) {
        EXPECT_EQ(AppFontResolver::font(c.preset, 13.5, weight),
                  (AppFontDescriptor{c.design, 13.5, weight, c.width}));
    }
}

// The last argument names each test after its preset's raw value; GoogleTest needs these names to
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    AllPresets, AppFontResolverTest,
    ::testing::Values(FontCase{AppFontPreset::systemRounded, FontDesign::rounded, FontWidth::standard},
                      FontCase{AppFontPreset::systemDefault, FontDesign::standard, FontWidth::standard},
                      FontCase{AppFontPreset::serif, FontDesign::serif, FontWidth::standard},
                      FontCase{AppFontPreset::compact, FontDesign::standard, FontWidth::condensed},
                      FontCase{AppFontPreset::monospacedUI, FontDesign::monospaced, FontWidth::standard}),
    [](const auto& row) { return rawValue(row.param.preset).toStdString(); });

TEST(AppFontResolverTest, CompactDiffersFromTheDefaultOnlyInWidth) {
    AppFontDescriptor compact = AppFontResolver::font(AppFontPreset::compact, 13, FontWeight::semibold);
    EXPECT_EQ(compact.width, FontWidth::condensed);
    // With the width evened out, comparing whole descriptors shows that the design, size and
    // weight already agree.
    compact.width = FontWidth::standard;
    EXPECT_EQ(compact, AppFontResolver::font(AppFontPreset::systemDefault, 13, FontWeight::semibold));
}

TEST(AppFontResolverTest, WeightsNumberLikeOpenType) {
    EXPECT_EQ(numericWeight(FontWeight::ultraLight), 100);
    EXPECT_EQ(numericWeight(FontWeight::regular), 400);
    EXPECT_EQ(numericWeight(FontWeight::semibold), 600);
    EXPECT_EQ(numericWeight(FontWeight::black), 900);
}

} // namespace
