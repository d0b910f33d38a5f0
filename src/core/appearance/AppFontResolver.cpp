/*
 * Maps a font preset to a design and width, starting from a standard descriptor so that each case
 * sets only the field that differs.
 */
#include "core/appearance/AppFontResolver.h"

namespace tavrine {

int numericWeight(FontWeight weight) {
    // Depends on FontWeight's declaration order: regular has index 3, so it gives 100 * (3 + 1) =
    // 400.
    return 100 * (static_cast<int>(weight) + 1);
}

AppFontDescriptor AppFontResolver::font(AppFontPreset preset, double pixelSize, FontWeight weight) {
    AppFontDescriptor font{FontDesign::standard, pixelSize, weight, FontWidth::standard};
    switch (preset) {
    case AppFontPreset::systemRounded:
        font.design = FontDesign::rounded;
        break;
    case AppFontPreset::systemDefault:
        break;
    case AppFontPreset::serif:
        font.design = FontDesign::serif;
        break;
    case AppFontPreset::compact:
        font.width = FontWidth::condensed;
        break;
    case AppFontPreset::monospacedUI:
        font.design = FontDesign::monospaced;
        break;
    }
    return font;
}

} // namespace tavrine
