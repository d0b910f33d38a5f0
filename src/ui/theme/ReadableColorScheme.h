#pragma once

// Light and dark appearance. The desktop's scheme is TAVRINE_COLOR_SCHEME ("light" or "dark") when
// set, else what the application palette's window colour says. Each theme then draws in the scheme
// that keeps text readable on its own surfaces, and its widgets get a palette of that scheme.

#include "core/appearance/AppearanceColor.h"
#include "core/appearance/AppearancePresets.h"

#include <QPalette>

class QWidget;

namespace tavrine {

ColorScheme systemColorScheme();

// The desktop's scheme with its accent colour (the palette's highlight, unless that is a grey).
ColorEnvironment systemColorEnvironment();

// A palette of the scheme, built from the same colour table the themes draw with: primary text,
// secondary placeholders, the window background, the accent as highlight.
QPalette readablePalette(const ColorEnvironment& environment);

} // namespace tavrine
