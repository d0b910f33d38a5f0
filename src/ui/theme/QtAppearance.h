#pragma once

// The one place where the appearance layer's plain colour and font values become Qt's.

#include "core/appearance/AppearanceColor.h"

#include <QColor>

namespace tavrine {

QColor toQColor(const SrgbColor& color);
QColor toQColor(const AppearanceColor& color, const ColorEnvironment& environment);

// The colour with its opacity multiplied by `factor` ("c at x").
QColor withOpacity(QColor color, qreal factor);

} // namespace tavrine
