// The colours of a command line's words and matches, and its prompt glyph, per theme.

#include "core/appearance/CommandLineStyle.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace tavrine {
namespace {

using K = ShellTokenKind;

// Pixel art gives up colouring by token kind, so a search match has to stand out by its own,
// slightly darker shade.
TEST(CommandLineStyle, PixelArtDrawsEveryWordWhiteButMatchesGrey) {
    for (K kind : {K::command, K::flag, K::path, K::string, K::operatorToken, K::plain})
        EXPECT_EQ(shellTokenColor(kind, AppThemePreset::pixelArt), AppearanceColor::white());
    EXPECT_EQ(shellHighlightTextColor(AppThemePreset::pixelArt), AppearanceColor::rgb(0.92, 0.92, 0.92));
    // Two samples from other themes show that the white is not a general rule: glass colours a
    // flag cyan, and sakura draws plain words in its dark ink.
    EXPECT_EQ(shellTokenColor(K::flag, AppThemePreset::nativeGlass),
              AppearanceColor::system(SystemColor::cyan));
    EXPECT_EQ(shellTokenColor(K::plain, AppThemePreset::sakuraArchive),
              AppearanceColor::rgb(0.28, 0.08, 0.16));
}

// The glyph is optional. Glass answers nullopt instead of an empty string, so a caller can tell
// that there is no prompt to draw. The medieval and sakura themes share the same glyph.
TEST(CommandLineStyle, PromptGlyphsPerTheme) {
    EXPECT_EQ(commandPrefix(AppThemePreset::nativeGlass), std::nullopt);
    EXPECT_EQ(commandPrefix(AppThemePreset::terminalAscii), u">"_qs);
    EXPECT_EQ(commandPrefix(AppThemePreset::medievalScroll), QStringLiteral("\u203A"));
    EXPECT_EQ(commandPrefix(AppThemePreset::blueprintLab), QStringLiteral("\u2301"));
    EXPECT_EQ(commandPrefix(AppThemePreset::sakuraArchive), QStringLiteral("\u203A"));
}

} // namespace
} // namespace tavrine
