#pragma once

// An entry type prints as its stored value. Included before any test prints one: a test that printed
// the type without it would fix the bytes printer for every file compiled with it.

#include "core/library/TavrineItemType.h"

#include <ostream>

namespace tavrine {
// Found beside the type, where GoogleTest looks for it.
inline void PrintTo(TavrineItemType type, std::ostream* out) {
    *out << rawValue(type).toStdString();
}
} // namespace tavrine
