/*
 * Describes the background of a badge pill for each theme as plain data and draws nothing itself.
 * Each case names only the fields it needs and leaves the others at the struct's defaults. The
 * designated initialisers must follow the order in which the struct declares its fields.
 */
#include "core/appearance/BadgePillBackground.h"

namespace tavrine {

BadgePillBackground badgePillBackground(AppThemePreset preset, const AppearanceColor& c) {
    using B = BadgePillBackground;
    switch (preset) {
    case AppThemePreset::nativeGlass:
        // The factor multiplies the opacity c already has: an opaque colour gives 0.12, one at
        // half opacity 0.06.
        return B{.shape = B::Shape::capsule, .fill = c.opacity(0.12)};
    case AppThemePreset::terminalAscii:
        return B{.shape = B::Shape::roundedRectangle,
                 .cornerRadius = 2,
                 .fill = c.opacity(0.1),
                 .outline = B::Outline::inner,
                 .outlineColor = c.opacity(0.7),
                 .outlineWidth = 1};
    case AppThemePreset::medievalScroll:
        return B{.shape = B::Shape::shield,
                 .fill = c.opacity(0.2),
                 .outline = B::Outline::centred,
                 .outlineColor = c.opacity(0.82),
                 .outlineWidth = 1.2};
    case AppThemePreset::pixelArt:
        // Only the start of the gradient follows the badge colour; its end, the outline and the
        // mark are the same for every badge.
        return B{.shape = B::Shape::roundedRectangle,
                 .cornerRadius = 3,
                 .fill = c.opacity(0.36),
                 .fillGradientEnd = AppearanceColor::rgb(1.0, 0.66, 0.18, 0.2),
                 .outline = B::Outline::inner,
                 .outlineColor = AppearanceColor::rgb(1.0, 0.66, 0.12, 0.86),
                 .outlineWidth = 2,
                 .mark = B::Mark{false, 5, 4, 9, 2, AppearanceColor::white(0.24)}};
    case AppThemePreset::blueprintLab:
        return B{.shape = B::Shape::roundedRectangle,
                 .cornerRadius = 4,
                 .fill = c.opacity(0.14),
                 .outline = B::Outline::inner,
                 .outlineColor = c.opacity(0.78),
                 .outlineWidth = 1,
                 .mark = B::Mark{true, 4, 3, 9, 1, c.opacity(0.9)}};
    // Leaves the switch for the return below, which also gives a value outside the enum a defined
    // result.
    case AppThemePreset::sakuraArchive:
        break;
    }
    return B{.shape = B::Shape::capsule,
             .fill = c.opacity(0.24),
             .outline = B::Outline::inner,
             .outlineColor = c.opacity(0.68),
             .outlineWidth = 1};
}

} // namespace tavrine
