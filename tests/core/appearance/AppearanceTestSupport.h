/*
 * Overloads of PrintTo that GoogleTest finds through the argument's namespace, which is why they
 * sit beside the types they print. A test that compares these types needs this header included, or
 * its failure messages show raw bytes or numbers.
 */
#pragma once

// Printers for appearance values, so a failing table row shows what it compared.

#include "core/appearance/AppearanceColor.h"
#include "core/appearance/AppearancePresets.h"

#include "QtPrinters.h"

#include <optional>
#include <ostream>

namespace tavrine {

inline void PrintTo(const SrgbColor& color, std::ostream* out) {
    *out << "rgb(" << color.red << ", " << color.green << ", " << color.blue << ", a " << color.alpha << ')';
}

inline void PrintTo(const AppearanceColor& color, std::ostream* out) {
    // Indexed by the enum's numeric value, so the names must stay in the order of SystemColor and
    // grow along with it.
    static constexpr const char* names[] = {
        "red",  "orange", "yellow",  "green",     "blue",     "purple",           "pink",
        "cyan", "gray",   "primary", "secondary", "tertiary", "windowBackground", "accent"};
    if (const auto system = color.systemColor())
        *out << names[static_cast<int>(*system)];
    else
        PrintTo(color.resolved({}), out);
    // A fixed colour already shows its opacity in the printed alpha, so the factor is added for
    // adaptive colours alone, as in "secondary at 0.5".
    if (color.opacityFactor() != 1 && color.isAdaptive())
        *out << " at " << color.opacityFactor();
}

inline void PrintTo(AppThemePreset preset, std::ostream* out) {
    *out << rawValue(preset).toStdString();
}
inline void PrintTo(AppFontPreset preset, std::ostream* out) {
    *out << rawValue(preset).toStdString();
}
inline void PrintTo(TypeBadgePreset preset, std::ostream* out) {
    *out << rawValue(preset).toStdString();
}
inline void PrintTo(ColorScheme scheme, std::ostream* out) {
    *out << (scheme == ColorScheme::dark ? "dark" : "light");
}

} // namespace tavrine
