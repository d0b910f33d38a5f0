#pragma once

// A theme's own shades of the desktop's fixed colours, for text and symbols drawn on its surfaces. The
// desktop's orange, red, green and secondary grey are made for plain light and dark windows; on parchment,
// on the pixel theme's orange blocks, on the rose paper, and for red on the dark glass and navy, they
// fall under the 4.5:1 that body text keeps. Each such theme names the shade it draws instead, chosen to
// keep 4.5:1 against the darkest (or lightest) parts of its own textures.

#include "core/appearance/AppearanceColor.h"
#include "core/appearance/AppearancePresets.h"

#include <optional>

namespace tavrine {

// The theme's shade of `color` in `scheme`; none where the desktop's colour reads as it is.
std::optional<SrgbColor> themeTextShade(AppThemePreset preset, SystemColor color, ColorScheme scheme);

// `color` as text on the theme's surfaces: the theme's shade of its system colour (times the colour's
// opacity factor) where the theme has one, the colour itself otherwise.
AppearanceColor themeTextColor(AppThemePreset preset, const AppearanceColor& color, ColorScheme scheme);

} // namespace tavrine
