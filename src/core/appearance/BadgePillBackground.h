#pragma once

#include "core/appearance/AppearanceColor.h"
#include "core/appearance/AppearancePresets.h"

#include <optional>

namespace tavrine {

// What a badge pill draws behind its icon and label under a theme, for a badge colour c. It fills
// the pill's whole frame (84 wide, 24 high or 28 with an image).
struct BadgePillBackground {
    enum class Shape { capsule, roundedRectangle, shield };
    enum class Outline {
        none,
        inner,   // wholly inside the shape's edge: inset by half the width
        centred, // on the shape's edge
    };
    // A small rectangle drawn over shape and outline, `inset` away from a top corner.
    struct Mark {
        bool trailing = false; // top-trailing corner rather than top-leading
        double insetX = 0;
        double insetY = 0;
        double width = 0;
        double height = 0;
        AppearanceColor color;

        friend bool operator==(const Mark&, const Mark&) = default;
    };

    Shape shape = Shape::capsule;
    double cornerRadius = 0; // rounded rectangles only
    AppearanceColor fill{};
    // With an end colour the fill is a linear gradient from `fill` at the top-leading corner to this
    // at the bottom-trailing corner.
    std::optional<AppearanceColor> fillGradientEnd{};
    Outline outline = Outline::none;
    AppearanceColor outlineColor{};
    double outlineWidth = 0;
    std::optional<Mark> mark{};

    friend bool operator==(const BadgePillBackground&, const BadgePillBackground&) = default;
};

BadgePillBackground badgePillBackground(AppThemePreset preset, const AppearanceColor& badgeColor);

} // namespace tavrine
