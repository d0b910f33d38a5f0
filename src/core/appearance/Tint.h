#pragma once

// Colours named by meaning, as the pages' rules choose them; the widgets turn them into the
// theme's colours.

#include "core/appearance/AppearanceColor.h"

namespace tavrine {

enum class Tint { blue, green, orange, red, accent, secondary, secondaryFaint };

inline AppearanceColor appearanceColor(Tint tint) {
    switch (tint) {
    case Tint::blue:
        return AppearanceColor::system(SystemColor::blue);
    case Tint::green:
        return AppearanceColor::system(SystemColor::green);
    case Tint::orange:
        return AppearanceColor::system(SystemColor::orange);
    case Tint::red:
        return AppearanceColor::system(SystemColor::red);
    case Tint::accent:
        return AppearanceColor::system(SystemColor::accent);
    case Tint::secondary:
        break;
    case Tint::secondaryFaint:
        return AppearanceColor::system(SystemColor::secondary, 0.65);
    }
    return AppearanceColor::system(SystemColor::secondary);
}

} // namespace tavrine
