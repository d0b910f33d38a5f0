/*
 * Gives each material a fixed tint per scheme, whose alpha of 196 to 214 lets roughly a sixth to a
 * quarter of the background through.
 */
#include "ui/theme/Materials.h"

namespace tavrine {

QColor materialColor(Material material, ColorScheme scheme) {
    const bool dark = scheme == ColorScheme::dark;
    switch (material) {
    case Material::ultraThin:
        return dark ? QColor(30, 30, 34, 200) : QColor(246, 246, 248, 196);
    case Material::regular:
        return dark ? QColor(40, 40, 44, 214) : QColor(252, 252, 253, 214);
    }
    return {};
}

} // namespace tavrine
