#pragma once

// How a command line looks under each theme: the colour of each kind of word and of matched
// characters, and the prompt glyph before the command with its colour.

#include "core/appearance/AppearanceColor.h"
#include "core/appearance/AppearancePresets.h"
#include "core/appearance/ShellTokenKind.h"

#include <QString>

#include <optional>

namespace tavrine {

// The colour of a word's kind under a theme; plain also colours the spaces between words.
AppearanceColor shellTokenColor(ShellTokenKind kind, AppThemePreset preset);
// The colour of matched characters inside a command line, whatever the word's kind; they are drawn
// bold on the theme's highlight fill.
AppearanceColor shellHighlightTextColor(AppThemePreset preset);

// The prompt glyph a command capsule shows before its command, per theme: none for nativeGlass.
std::optional<QString> commandPrefix(AppThemePreset preset);
AppearanceColor commandPrefixColor(AppThemePreset preset, const AppearanceColor& accent);

} // namespace tavrine
