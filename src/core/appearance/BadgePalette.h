#pragma once

#include "core/appearance/AppearanceColor.h"

#include <QString>

#include <optional>

namespace tavrine::BadgePalette {

// The colour of a badge colour string: one of the nine badge colour names (or "grey"), in any
// letter case but untrimmed, as its adaptive system colour; or six hexadecimal digits, with any
// number of "#" before and after them, as a fixed sRGB colour. None for anything else, so that each
// caller picks its own fallback.
std::optional<AppearanceColor> optionalColor(const std::optional<QString>& name);

// "#RRGGBB" in upper-case hexadecimal, each component times 255 rounded half away from zero and
// clamped to 0-255; the opacity is dropped. None for a colour that is not a number.
std::optional<QString> hexString(const SrgbColor& color);

} // namespace tavrine::BadgePalette
