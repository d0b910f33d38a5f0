/*
 * Swaps a system colour for a theme's own shade when it is used as text. themeTextColor() takes
 * the system colour out of an AppearanceColor, asks themeTextShade() for a replacement and puts
 * the colour's opacity back on the result. The lookup goes to one of two tables by scheme, and an
 * empty answer at any stage means that the caller's colour is kept as it is.
 */
#include "core/appearance/ThemeTextShades.h"

namespace tavrine {
namespace {

using Named = SystemColor;

// The shades are opaque by default; only the light nativeGlass secondary passes an alpha of its
// own.
constexpr SrgbColor shade(double red, double green, double blue, double alpha = 1) {
    return SrgbColor{red, green, blue, alpha};
}

// Covers secondary, orange, red and green for four themes. Every inner switch returns from its
// default branch, so no theme falls through into the next one's shades.
std::optional<SrgbColor> lightShade(AppThemePreset preset, SystemColor color) {
    switch (preset) {
    case AppThemePreset::nativeGlass:
        // The glass's light grey.
        switch (color) {
        case Named::secondary:
            return shade(0, 0, 0, 0.62);
        case Named::orange:
            return shade(0.62, 0.30, 0.0);
        case Named::red:
            return shade(0.78, 0.10, 0.08);
        case Named::green:
            return shade(0.08, 0.44, 0.16);
        default:
            return std::nullopt;
        }
    case AppThemePreset::medievalScroll:
        // The parchment's burnt patches, under a box's shade too.
        switch (color) {
        case Named::secondary:
            return shade(0.13, 0.07, 0.02);
        case Named::orange:
            return shade(0.23, 0.045, 0.0);
        case Named::red:
            return shade(0.27, 0.01, 0.01);
        case Named::green:
            return shade(0.03, 0.13, 0.03);
        default:
            return std::nullopt;
        }
    case AppThemePreset::pixelArt:
        // The darker specks among the orange blocks.
        switch (color) {
        case Named::secondary:
            return shade(0.22, 0.13, 0.04);
        case Named::orange:
            return shade(0.29, 0.09, 0.0);
        case Named::red:
            return shade(0.34, 0.01, 0.01);
        case Named::green:
            return shade(0.03, 0.18, 0.03);
        default:
            return std::nullopt;
        }
    case AppThemePreset::sakuraArchive:
        // The rose paper and its petals.
        switch (color) {
        case Named::secondary:
            return shade(0.36, 0.26, 0.29);
        case Named::orange:
            return shade(0.54, 0.23, 0.0);
        case Named::red:
            return shade(0.68, 0.08, 0.10);
        case Named::green:
            return shade(0.08, 0.40, 0.12);
        default:
            return std::nullopt;
        }
    // These two themes have no light shades. They are listed instead of caught by a default, which
    // lets the compiler warn when a new preset is not handled here.
    case AppThemePreset::terminalAscii:
    case AppThemePreset::blueprintLab:
        break;
    }
    return std::nullopt;
}

std::optional<SrgbColor> darkShade(AppThemePreset preset, SystemColor color) {
    // The desktop's dark red is too dark for the dark glass and for the navy's lighter lines, and its
    // grey too faint over the navy's lines and boxes.
    if ((preset == AppThemePreset::nativeGlass || preset == AppThemePreset::blueprintLab) &&
        color == Named::red)
        return shade(1.0, 0.52, 0.47);
    // Only blueprintLab changes its grey; nativeGlass shares the red above but keeps the desktop's
    // secondary in the dark scheme.
    if (preset == AppThemePreset::blueprintLab && color == Named::secondary)
        return shade(0.82, 0.89, 0.97);
    return std::nullopt;
}

} // namespace

std::optional<SrgbColor> themeTextShade(AppThemePreset preset, SystemColor color, ColorScheme scheme) {
    return scheme == ColorScheme::dark ? darkShade(preset, color) : lightShade(preset, color);
}

AppearanceColor themeTextColor(AppThemePreset preset, const AppearanceColor& color, ColorScheme scheme) {
    const std::optional<SystemColor> system = color.systemColor();
    // A colour without a system colour behind it, such as a theme's own RGB value, has nothing to
    // look up and passes through.
    if (!system)
        return color;
    const std::optional<SrgbColor> shade = themeTextShade(preset, *system, scheme);
    if (!shade)
        return color;
    // The shade's alpha and the colour's factor multiply: light nativeGlass secondary at a factor
    // of 0.5 gives 0.62 * 0.5 = 0.31.
    return AppearanceColor::rgb(shade->red, shade->green, shade->blue, shade->alpha * color.opacityFactor());
}

} // namespace tavrine
