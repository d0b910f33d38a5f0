/*
 * Pure lookups from a theme, and for words also a token kind, to a colour or prompt glyph. Word
 * colours fall back on the highlight text colour for plain words, so changing that colour for a
 * theme also changes its plain text, except under pixelArt.
 */
#include "core/appearance/CommandLineStyle.h"

namespace tavrine {

namespace {

// The desktop's dark-theme greys of the command line, as calibrated whites.
const AppearanceColor grey092 = AppearanceColor::rgb(0.92, 0.92, 0.92);
// codeBlockColors uses the same three numbers for sakuraArchive's text, but as its own literal, so
// a change here does not reach it.
const AppearanceColor rose = AppearanceColor::rgb(0.28, 0.08, 0.16);

} // namespace

AppearanceColor shellTokenColor(ShellTokenKind kind, AppThemePreset preset) {
    // This test comes before the switch, so every kind is white under pixelArt, plain included.
    // Matched characters take grey092 there instead, as they are coloured by
    // shellHighlightTextColor.
    if (preset == AppThemePreset::pixelArt)
        return AppearanceColor::white();
    switch (kind) {
    case ShellTokenKind::command:
        return AppearanceColor::system(SystemColor::green);
    case ShellTokenKind::flag:
        return AppearanceColor::system(SystemColor::cyan);
    case ShellTokenKind::path:
        return AppearanceColor::system(SystemColor::blue);
    case ShellTokenKind::string:
        return AppearanceColor::system(SystemColor::orange);
    case ShellTokenKind::operatorToken:
        return AppearanceColor::system(SystemColor::pink);
    case ShellTokenKind::plain:
        break;
    }
    return shellHighlightTextColor(preset);
}

AppearanceColor shellHighlightTextColor(AppThemePreset preset) {
    switch (preset) {
    case AppThemePreset::nativeGlass:
        return AppearanceColor::system(SystemColor::primary);
    case AppThemePreset::sakuraArchive:
        return rose;
    case AppThemePreset::terminalAscii:
    case AppThemePreset::medievalScroll:
    case AppThemePreset::pixelArt:
    case AppThemePreset::blueprintLab:
        break;
    }
    return grey092;
}

std::optional<QString> commandPrefix(AppThemePreset preset) {
    switch (preset) {
    case AppThemePreset::nativeGlass:
        return std::nullopt;
    case AppThemePreset::terminalAscii:
    case AppThemePreset::pixelArt:
        return u">"_qs;
    case AppThemePreset::medievalScroll:
    case AppThemePreset::sakuraArchive:
        // U+203A, a single right-pointing angle quotation mark.
        return QStringLiteral("\u203A");
    case AppThemePreset::blueprintLab:
        return QStringLiteral("\u2301");
    }
    return std::nullopt;
}

AppearanceColor commandPrefixColor(AppThemePreset preset, const AppearanceColor& accent) {
    switch (preset) {
    case AppThemePreset::pixelArt:
        return AppearanceColor::white();
    case AppThemePreset::medievalScroll:
        return AppearanceColor::rgb(0.95, 0.70, 0.30);
    // The remaining themes take the caller's accent. nativeGlass lands here too, although
    // commandPrefix gives it no glyph to colour.
    default:
        return accent;
    }
}

} // namespace tavrine
