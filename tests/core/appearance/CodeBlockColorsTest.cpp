// The colours of code blocks per theme.

#include "core/appearance/CodeBlockColors.h"

#include <gtest/gtest.h>

namespace tavrine {
namespace {

// The two exceptions are pinned to exact colours. Glass uses the primary system colour for its
// text, so that text follows the light or dark scheme, while the sakura colours are fixed.
TEST(CodeBlockColors, DarkBlocksWithLightTextExceptGlassAndSakura) {
    EXPECT_EQ(codeBlockColors(AppThemePreset::nativeGlass),
              (CodeBlockColors{AppearanceColor::black(0.18), AppearanceColor::system(SystemColor::primary)}));
    EXPECT_EQ(codeBlockColors(AppThemePreset::sakuraArchive),
              (CodeBlockColors{AppearanceColor::rgb(0.99, 0.91, 0.93, 0.94),
                               AppearanceColor::rgb(0.28, 0.08, 0.16)}));
    // These four share one text colour, but their backgrounds may differ, so they are held to
    // limits instead of values.
    for (AppThemePreset preset : {AppThemePreset::terminalAscii, AppThemePreset::medievalScroll,
                                  AppThemePreset::pixelArt, AppThemePreset::blueprintLab}) {
        const CodeBlockColors colors = codeBlockColors(preset);
        EXPECT_EQ(colors.text, AppearanceColor::rgb(0.93, 0.93, 0.93));
        const SrgbColor background = colors.background.resolved({});
        // The three channels together stay below 0.5 out of a possible 3, which keeps the
        // near-white text readable. The high alpha below stops a light backdrop from showing
        // through and undoing that.
        EXPECT_LT(background.red + background.green + background.blue, 0.5);
        EXPECT_GT(background.alpha, 0.8);
    }
}

} // namespace
} // namespace tavrine
