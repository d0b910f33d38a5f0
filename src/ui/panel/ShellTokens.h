#pragma once

// A command line split into words, each classed by what it is (the command, a flag, a path, a
// quoted string, a shell operator or a plain word), and the colours each class is drawn in.

#include "core/appearance/AppearanceColor.h"
#include "core/appearance/AppearancePresets.h"

#include <QString>

#include <optional>
#include <vector>

namespace tavrine {

enum class ShellTokenKind { command, flag, path, string, operatorToken, plain };

struct ShellToken {
    QString text;
    ShellTokenKind kind = ShellTokenKind::plain;

    friend bool operator==(const ShellToken&, const ShellToken&) = default;
};

// Splits at spaces only (tabs and line breaks stay inside words; empty pieces give no token). A
// word is an operator when it is one of | > >> < && || ;, a flag when it begins with "-", a string
// when it begins with a quotation mark or an apostrophe, a path when it holds "/" or begins with
// "." or "~"; the first other word is the command, the rest are plain. Quotes are not followed
// across words.
std::vector<ShellToken> shellTokens(const QString& command);

// The tokens joined by single spaces: the text a command line shows.
QString shellTokensText(const std::vector<ShellToken>& tokens);

// The colour of a token class under a theme; plain also colours the spaces between tokens.
AppearanceColor shellTokenColor(ShellTokenKind kind, AppThemePreset preset);
// The colour of matched characters inside a command line.
AppearanceColor shellHighlightTextColor(AppThemePreset preset);

// The prompt glyph a command capsule shows before its command, per theme: none for nativeGlass.
std::optional<QString> commandPrefix(AppThemePreset preset);
AppearanceColor commandPrefixColor(AppThemePreset preset, const AppearanceColor& accent);

} // namespace tavrine
