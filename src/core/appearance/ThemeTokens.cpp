/*
 * Builds the design tokens of each theme and tells which colour scheme suits its surfaces.
 * AppThemeResolver::tokens() picks one of six builders, each of which returns a new value made
 * from constants, while defaultThemeTokens() keeps a single shared copy. readableColorScheme()
 * does not look at those tokens: it tests the preset against two bit sets. A new theme therefore
 * needs a builder and a case in the switch, and also a bit in one of the sets if its scheme is
 * fixed.
 */
#include "core/appearance/ThemeTokens.h"

#include <cstdint>

namespace tavrine {
namespace {

using C = AppearanceColor;
using S = SystemColor;

C rgb(double red, double green, double blue, double alpha = 1) {
    return C::rgb(red, green, blue, alpha);
}
C sys(SystemColor color, double alpha = 1) {
    return C::system(color, alpha);
}

ThemeTokens nativeGlass() {
    // Designated initialisers must follow the declaration order of ThemeTokens. A field left out
    // would still compile and silently take its default, so a new token has to be added to all six
    // builders.
    return ThemeTokens{
        .preset = AppThemePreset::nativeGlass,
        .panelCornerRadius = 22,
        .rowCornerRadius = 13,
        .controlCornerRadius = 999,
        .panelStroke = C::white(0.22),
        .panelShadow = C::black(0.12),
        .rowFill = C::black(0.08),
        .rowStroke = C::white(0.07),
        .controlFill = C::white(0.12),
        .commandFill = C::black(0.23),
        .commandStroke = C::white(0.12),
        .overlayScrim = C::black(0.18),
        .overlayFill = sys(S::primary).opacity(0.04),
        .accent = sys(S::accent),
        .secondaryAccent = sys(S::cyan),
        .footerFill = C::black(0.05),
        .highlightFill = sys(S::yellow).opacity(0.28),
        .animation = AppearanceAnimation::spring(0.18, 0.85),
    };
}

// Green and cyan come from the system colours, while the row, command and overlay fills are fixed
// near-black greens. A change to the system green thus reaches the strokes, controls, footer,
// highlight and accent together.
ThemeTokens terminalAscii() {
    return ThemeTokens{
        .preset = AppThemePreset::terminalAscii,
        .panelCornerRadius = 12,
        .rowCornerRadius = 6,
        .controlCornerRadius = 6,
        .panelStroke = sys(S::green).opacity(0.34),
        .panelShadow = C::black(0.3),
        .rowFill = rgb(0.02, 0.07, 0.055, 0.82),
        .rowStroke = sys(S::green).opacity(0.22),
        .controlFill = sys(S::green).opacity(0.13),
        .commandFill = rgb(0.0, 0.035, 0.027, 0.96),
        .commandStroke = sys(S::cyan).opacity(0.28),
        .overlayScrim = C::black(0.34),
        .overlayFill = rgb(0.025, 0.065, 0.055), // opaque, unlike every other theme's
        .accent = sys(S::green),
        .secondaryAccent = sys(S::cyan),
        .footerFill = sys(S::green).opacity(0.06),
        .highlightFill = sys(S::green).opacity(0.24),
        .animation = AppearanceAnimation::easeOut(0.12),
    };
}

// Rows and overlays are light parchment, but the controls, command boxes and footer are dark
// brown. One text colour cannot serve both, even though readableColorScheme() calls the theme
// light.
ThemeTokens medievalScroll() {
    return ThemeTokens{
        .preset = AppThemePreset::medievalScroll,
        .panelCornerRadius = 20,
        .rowCornerRadius = 13,
        .controlCornerRadius = 11,
        .panelStroke = rgb(0.32, 0.16, 0.055, 0.72),
        .panelShadow = rgb(0.14, 0.08, 0.03, 0.32),
        .rowFill = rgb(0.95, 0.82, 0.57, 0.97),
        .rowStroke = rgb(0.38, 0.2, 0.07, 0.58),
        .controlFill = rgb(0.26, 0.12, 0.035, 0.96),
        .commandFill = rgb(0.075, 0.04, 0.012, 0.94),
        .commandStroke = rgb(0.9, 0.68, 0.3, 0.7),
        .overlayScrim = rgb(0.12, 0.07, 0.025, 0.3),
        .overlayFill = rgb(0.94, 0.79, 0.52, 0.98),
        .accent = rgb(0.48, 0.22, 0.055),
        .secondaryAccent = rgb(0.5, 0.16, 0.1),
        .footerFill = rgb(0.2, 0.09, 0.025, 0.96),
        .highlightFill = rgb(0.88, 0.66, 0.22, 0.34),
        .animation = AppearanceAnimation::spring(0.22, 1.0),
    };
}

// As in medievalScroll, light rows and overlays sit beside dark surfaces: navy controls and
// footer, and brown command boxes. Text on those needs its own light colour.
ThemeTokens pixelArt() {
    return ThemeTokens{
        .preset = AppThemePreset::pixelArt,
        .panelCornerRadius = 8,
        .rowCornerRadius = 5,
        .controlCornerRadius = 5,
        .panelStroke = rgb(0.025, 0.15, 0.36, 0.94),
        .panelShadow = rgb(0.12, 0.055, 0.015, 0.28),
        .rowFill = rgb(1.0, 0.84, 0.52, 0.98),
        .rowStroke = rgb(0.035, 0.2, 0.47, 0.92),
        .controlFill = rgb(0.035, 0.2, 0.48, 0.98),
        .commandFill = rgb(0.2, 0.13, 0.055, 0.95),
        .commandStroke = rgb(0.98, 0.54, 0.1, 0.9),
        .overlayScrim = rgb(0.06, 0.035, 0.015, 0.26),
        .overlayFill = rgb(0.98, 0.79, 0.43, 0.99),
        .accent = rgb(0.04, 0.38, 0.82),
        .secondaryAccent = rgb(0.98, 0.48, 0.08),
        .footerFill = rgb(0.025, 0.15, 0.34, 0.98),
        .highlightFill = rgb(1.0, 0.72, 0.16, 0.44),
        .animation = AppearanceAnimation::easeOut(0.10),
    };
}

// The strokes use blues close to the accent but written out separately, so changing the accent
// moves the highlight with it and leaves the strokes alone.
ThemeTokens blueprintLab() {
    // The accent's components also tint the highlight.
    const C accent = rgb(0.36, 0.84, 1.0);
    return ThemeTokens{
        .preset = AppThemePreset::blueprintLab,
        .panelCornerRadius = 14,
        .rowCornerRadius = 8,
        .controlCornerRadius = 8,
        .panelStroke = rgb(0.28, 0.78, 1.0, 0.38),
        .panelShadow = rgb(0.0, 0.04, 0.12, 0.32),
        .rowFill = rgb(0.025, 0.1, 0.2, 0.82),
        .rowStroke = rgb(0.32, 0.82, 1.0, 0.42),
        .controlFill = rgb(0.05, 0.18, 0.32, 0.78),
        .commandFill = rgb(0.0, 0.045, 0.11, 0.94),
        .commandStroke = rgb(0.38, 0.88, 1.0, 0.64),
        .overlayScrim = rgb(0.0, 0.02, 0.07, 0.36),
        .overlayFill = rgb(0.02, 0.1, 0.18, 0.86),
        .accent = accent,
        .secondaryAccent = rgb(0.72, 0.92, 1.0),
        .footerFill = rgb(0.02, 0.09, 0.17, 0.58),
        .highlightFill = accent.opacity(0.28),
        .animation = AppearanceAnimation::easeOut(0.14),
    };
}

// The light theme without dark fills: controls and footer are rose at alpha 0.12 and 0.08, so what
// lies under them decides most of their brightness, and the command boxes are pale pink.
ThemeTokens sakuraArchive() {
    return ThemeTokens{
        .preset = AppThemePreset::sakuraArchive,
        .panelCornerRadius = 20,
        .rowCornerRadius = 14,
        .controlCornerRadius = 999,
        .panelStroke = rgb(0.58, 0.18, 0.31, 0.34),
        .panelShadow = rgb(0.28, 0.1, 0.15, 0.15),
        .rowFill = rgb(1.0, 0.975, 0.965, 0.9),
        .rowStroke = rgb(0.62, 0.22, 0.35, 0.3),
        .controlFill = rgb(0.52, 0.16, 0.29, 0.12),
        .commandFill = rgb(0.99, 0.91, 0.93, 0.94),
        .commandStroke = rgb(0.62, 0.2, 0.34, 0.38),
        .overlayScrim = rgb(0.2, 0.07, 0.12, 0.18),
        .overlayFill = rgb(1.0, 0.96, 0.95, 0.92),
        .accent = rgb(0.68, 0.18, 0.34),
        .secondaryAccent = rgb(0.56, 0.38, 0.12),
        .footerFill = rgb(0.68, 0.2, 0.36, 0.08),
        .highlightFill = rgb(0.96, 0.52, 0.65, 0.28),
        .animation = AppearanceAnimation::spring(0.20, 1.0),
    };
}

// Bit sets over the presets' declaration order.
constexpr std::uint32_t bit(AppThemePreset preset) {
    // The preset's number is the shift, so it must stay below 32, the width of the set.
    return 1u << static_cast<unsigned>(preset);
}
// nativeGlass belongs to neither set, which is how readableColorScheme() knows to follow the
// surrounding scheme.
constexpr std::uint32_t lightThemes =
    bit(AppThemePreset::medievalScroll) | bit(AppThemePreset::pixelArt) | bit(AppThemePreset::sakuraArchive);
constexpr std::uint32_t darkThemes = bit(AppThemePreset::terminalAscii) | bit(AppThemePreset::blueprintLab);
// Ties the sets to the enum's numbering: light presets are 2, 3 and 5 (4 + 8 + 32 = 0x2c), dark
// ones 1 and 4 (2 + 16 = 0x12). Moving a preset across the groups stops the build; swapping two
// within a group changes neither sum.
static_assert(lightThemes == 0x2c && darkThemes == 0x12);

} // namespace

ThemeTokens AppThemeResolver::tokens(AppThemePreset preset) {
    switch (preset) {
    case AppThemePreset::nativeGlass:
        return nativeGlass();
    case AppThemePreset::terminalAscii:
        return terminalAscii();
    case AppThemePreset::medievalScroll:
        return medievalScroll();
    case AppThemePreset::pixelArt:
        return pixelArt();
    case AppThemePreset::blueprintLab:
        return blueprintLab();
    case AppThemePreset::sakuraArchive:
        // Leaves the switch for the final return, which also gives a value outside the enumerators
        // a complete set of tokens. Without a default, the compiler can still warn about a preset
        // that has no case.
        break;
    }
    return sakuraArchive();
}

const ThemeTokens& defaultThemeTokens() {
    // Built on the first call, so it does not depend on the order in which static objects of
    // different source files are initialised. Callers may keep the reference while the program
    // runs.
    static const ThemeTokens tokens = AppThemeResolver::tokens(AppThemePreset::nativeGlass);
    return tokens;
}

ColorScheme readableColorScheme(AppThemePreset preset, ColorScheme inherited) {
    // pixelArt, for example, is bit 3 (8), which is in 0x2c, so it gives light even when
    // `inherited` is dark.
    if (lightThemes & bit(preset))
        return ColorScheme::light;
    if (darkThemes & bit(preset))
        return ColorScheme::dark;
    return inherited;
}

} // namespace tavrine
