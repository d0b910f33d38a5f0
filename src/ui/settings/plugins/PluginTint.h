#pragma once

// The colours the Plugins page's rules choose, named by meaning; the widgets turn them into the
// theme's colours.

#include "core/appearance/AppearanceColor.h"

namespace tavrine {

enum class PluginTint { blue, green, orange, red, accent, secondary, secondaryFaint };

inline AppearanceColor appearanceColor(PluginTint tint) {
    switch (tint) {
    case PluginTint::blue:
        return AppearanceColor::system(SystemColor::blue);
    case PluginTint::green:
        return AppearanceColor::system(SystemColor::green);
    case PluginTint::orange:
        return AppearanceColor::system(SystemColor::orange);
    case PluginTint::red:
        return AppearanceColor::system(SystemColor::red);
    case PluginTint::accent:
        return AppearanceColor::system(SystemColor::accent);
    case PluginTint::secondary:
        break;
    case PluginTint::secondaryFaint:
        return AppearanceColor::system(SystemColor::secondary, 0.65);
    }
    return AppearanceColor::system(SystemColor::secondary);
}

} // namespace tavrine
