#pragma once

#include "core/plugins/InstalledPlugin.h"

namespace tavrine {

// The largest setting value, in UTF-8 bytes.
inline constexpr qsizetype maximumSettingValueBytes = 262144;

// Checks the plugin's stored setting values (a setting without one takes its default) against their
// definitions, in declaration order, and throws PluginSystemError::invalidManifest at the first that
// fails: too large, required but blank, a boolean other than true or false, a number that is not a
// finite number as a whole, a choice that is not exactly one of the choices. Blank optional values
// pass whatever their kind. Changes nothing.
void validatePluginConfiguration(const InstalledPlugin& plugin);

} // namespace tavrine
