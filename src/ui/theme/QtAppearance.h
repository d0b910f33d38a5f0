#pragma once

// The one place where the appearance layer's plain colour and font values become Qt's.

#include "core/appearance/AppFontResolver.h"
#include "core/appearance/AppearanceColor.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QStringList>

#include <initializer_list>

namespace tavrine {

QColor toQColor(const SrgbColor& color);
QColor toQColor(const AppearanceColor& color, const ColorEnvironment& environment);

// `color` as a fixed colour, for a label that draws the colour it is handed.
AppearanceColor toAppearanceColor(const QColor& color);

// The colour with its opacity multiplied by `factor` ("c at x").
QColor withOpacity(QColor color, qreal factor);

// An sRGB colour from components between 0 and 1.
QColor srgb(double red, double green, double blue, double alpha = 1);

// A linear gradient from `start` to `end` over `colors` with evenly spaced stops.
QLinearGradient evenGradient(QPointF start, QPointF end, std::initializer_list<QColor> colors);

// The families a design is drawn in, first choice first: faces from the Debian font packages that
// scripts/install-deps names (all under the SIL Open Font License), then DejaVu, which every Debian
// desktop has, so a machine without them still draws each design in a face of its kind.
QStringList fontFamilies(FontDesign design, FontWidth width);

// The font of a descriptor: its design's families, its pixel size (rounded to whole pixels) and
// weight. The first call makes sure the faces are known to Qt (fontconfig finds them when their
// packages are installed; otherwise their files are registered directly when present).
QFont toQFont(const AppFontDescriptor& descriptor);
QFont toQFont(FontDesign design, double pixelSize, FontWeight weight, FontWidth width = FontWidth::standard);

} // namespace tavrine
