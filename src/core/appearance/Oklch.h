#pragma once

// Colour made legible by its lightness alone. Darkening a colour by mixing it with black (or moving its
// HSL lightness) turns orange brown and red maroon long before the contrast needs it; OKLCH is a
// perceptual space whose hue stays what the eye calls that hue while the lightness moves, so an
// orange moved darker there still reads orange.

#include "core/appearance/AppearanceColor.h"

namespace tavrine {

// A colour in OKLCH: perceived lightness (0 to 1), chroma (0 to about 0.37 in sRGB) and hue in degrees.
struct OklchColor {
    double lightness = 0;
    double chroma = 0;
    double hue = 0;

    friend bool operator==(const OklchColor&, const OklchColor&) = default;
};

OklchColor toOklch(const SrgbColor& color);
// The sRGB colour of `color`, opaque; components outside sRGB are clamped.
SrgbColor fromOklch(const OklchColor& color);
// The colour at `lightness` and `hue` with as much of `chroma` as sRGB can show there.
SrgbColor inGamut(double lightness, double chroma, double hue);

// Relative luminance (0 to 1) and the WCAG contrast ratio (1 to 21) of opaque colours.
double relativeLuminance(const SrgbColor& color);
double contrastRatio(const SrgbColor& first, const SrgbColor& second);

// The opaque `color` with its OKLCH lightness moved the least that brings its contrast with the opaque
// `backing` to `minimum`, hue kept and as much chroma as the gamut allows; `color` itself where it
// already reaches it. A grey that must cross to the backing's other side goes to that side's end
// (black text on a navy fill becomes white, not a mid grey). Where no lightness reaches `minimum` (a mid-grey
// backing and a high aim), the lightness that comes nearest.
SrgbColor legibleLightness(const SrgbColor& color, const SrgbColor& backing, double minimum);

} // namespace tavrine
