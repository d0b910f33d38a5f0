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

// The check mark's colour on a colour picker swatch: dark on the light swatches (yellow, cyan and
// pink, in any letter case), white on the others.
AppearanceColor contrastColor(const QString& name);

// Whether a colour picker's selection is a custom colour rather than one of its swatches: the
// lower-cased selection is not a supported colour name (so a blank or unknown one counts as custom).
bool isCustomSelection(const QString& selection);

} // namespace tavrine::BadgePalette
