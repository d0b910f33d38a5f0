#pragma once

#include "core/appearance/AppearanceColor.h"

#include <QString>

namespace tavrine {

// The colour of a filter value, the same wherever the value is shown: green, blue, orange, purple,
// pink, cyan or yellow by the sum of its lower-cased code points; green when empty.
AppearanceColor filterColor(const QString& value);

} // namespace tavrine
