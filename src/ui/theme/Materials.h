#pragma once

// The desktop's translucent materials, which blur what lies behind a window. A Qt widget cannot blur
// the desktop, so a material is drawn as the tinted translucent fill it would show over an average
// background: light enough to keep dark text readable in the light scheme, dark in the dark scheme.

#include "core/appearance/AppearanceColor.h"

#include <QColor>

namespace tavrine {

enum class Material {
    ultraThin, // the panel behind everything: the most see-through
    regular,   // cards and overlays over other content
};

QColor materialColor(Material material, ColorScheme scheme);

} // namespace tavrine
