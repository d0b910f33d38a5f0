#pragma once

#include "core/appearance/AppearancePresets.h"

namespace tavrine {

// Weights from ultra-light to black; numericWeight() gives the OpenType value (100-900), which is
// also QFont::Weight's.
enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
// The face a font is drawn in: the drawing layer maps each design to a bundled family.
enum class FontDesign { standard, rounded, serif, monospaced };
enum class FontWidth { standard, condensed };

int numericWeight(FontWeight weight);

// A font as the interface asks for it, before any family is looked up.
struct AppFontDescriptor {
    FontDesign design = FontDesign::standard;
    double pixelSize = 13;
    FontWeight weight = FontWeight::regular;
    FontWidth width = FontWidth::standard;

    friend bool operator==(const AppFontDescriptor&, const AppFontDescriptor&) = default;
};

namespace AppFontResolver {

// The font of a size and weight under a font preset: the preset picks the design and width only,
// the size and weight pass through unchanged.
AppFontDescriptor font(AppFontPreset preset, double pixelSize, FontWeight weight);

} // namespace AppFontResolver

} // namespace tavrine
