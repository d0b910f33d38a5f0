#include "ui/theme/TextBacking.h"

#include "ui/theme/Contrast.h"
#include "ui/theme/QtAppearance.h"

namespace tavrine {
namespace {

// A selected row's accent tint, and the shade a row's foot and a card's boxes add to what they hold.
constexpr double selectionTint = 0.11;
constexpr double boxShade = 0.08;

bool keeps(const QColor& color, const QColor& backing, double minimum) {
    return contrastRatio(composited(color, backing), backing) >= minimum;
}

} // namespace

QColor panelBacking(const ThemeContext& theme) {
    // Measured on each background's textures, away from the frame's edges: the part text may cross
    // that is nearest its colour.
    switch (theme.preset()) {
    case AppThemePreset::nativeGlass:
        return theme.dark() ? srgb(0.19, 0.2, 0.23) : srgb(0.84, 0.86, 0.89);
    case AppThemePreset::terminalAscii:
        return srgb(0.03, 0.095, 0.06);
    case AppThemePreset::medievalScroll:
        return srgb(0.65, 0.49, 0.29);
    case AppThemePreset::pixelArt:
        return srgb(0.72, 0.5, 0.25);
    case AppThemePreset::blueprintLab:
        return srgb(0.06, 0.19, 0.32);
    case AppThemePreset::sakuraArchive:
        return srgb(0.96, 0.74, 0.8);
    }
    return srgb(0.84, 0.86, 0.89);
}

QColor footerBacking(const ThemeContext& theme) {
    return composited(theme.color(theme.tokens.footerFill), panelBacking(theme));
}

QColor rowBacking(const ThemeContext& theme) {
    const QColor row = composited(theme.color(theme.tokens.rowFill), panelBacking(theme));
    const QColor selected = composited(withOpacity(theme.color(theme.tokens.accent), selectionTint), row);
    return composited(theme.system(SystemColor::primary, boxShade), selected);
}

QColor legibleTextOn(const QColor& color, const QColor& backing, double minimum) {
    const QColor opaqueBacking = composited(backing, Qt::white);
    if (keeps(color, opaqueBacking, minimum))
        return color;
    // A faint colour is mostly its backing: only its solid equivalent can be darkened or lightened.
    const QColor solid = color.alphaF() < 1 ? composited(color, opaqueBacking) : color;
    return legibleOn(solid, opaqueBacking, minimum);
}

QColor legibleTextOn(const AppearanceColor& color, const QColor& backing, const ThemeContext& theme,
                     double minimum) {
    const QColor shade = theme.text(color);
    if (keeps(shade, composited(backing, Qt::white), minimum))
        return shade;
    const QColor plain = theme.color(color);
    if (keeps(plain, composited(backing, Qt::white), minimum))
        return plain;
    return legibleTextOn(shade, backing, minimum);
}

AppearanceColor fixedColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return AppearanceColor::rgb(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

} // namespace tavrine
