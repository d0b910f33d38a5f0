/*
 * Maps each theme to a fixed pair of background and text colours, with no state.
 */
#include "core/appearance/CodeBlockColors.h"

namespace tavrine {

CodeBlockColors codeBlockColors(AppThemePreset preset) {
    using C = AppearanceColor;
    const C lightGrey = C::rgb(0.93, 0.93, 0.93);
    switch (preset) {
    case AppThemePreset::nativeGlass:
        return {C::black(0.18), C::system(SystemColor::primary)};
    case AppThemePreset::terminalAscii:
        return {C::rgb(0, 0.035, 0.027, 0.96), lightGrey};
    case AppThemePreset::medievalScroll:
        return {C::rgb(0.18, 0.12, 0.07, 0.84), lightGrey};
    case AppThemePreset::pixelArt:
        return {C::rgb(0.035, 0.04, 0.06, 0.96), lightGrey};
    case AppThemePreset::blueprintLab:
        return {C::rgb(0, 0.045, 0.11, 0.96), lightGrey};
    case AppThemePreset::sakuraArchive:
        return {C::rgb(0.99, 0.91, 0.93, 0.94), C::rgb(0.28, 0.08, 0.16)};
    }
    // Reached by a value that no case names. Leaving out a default label lets compilers warn when
    // a new theme has no case, so add one there rather than relying on this fallback.
    return {C::black(0.18), C::system(SystemColor::primary)};
}

} // namespace tavrine
