#pragma once

#include "core/appearance/AppFontResolver.h"
#include "core/appearance/AppearanceColor.h"
#include "core/appearance/AppearancePresets.h"

#include <QString>

namespace tavrine {

// The glyph at the front of the search field: a symbol, or lettering under terminalAscii.
struct SearchGlyphStyle {
    static constexpr double pixelSize = 20;

    QString glyph;
    bool isSymbol = true;
    FontWeight weight = FontWeight::semibold;
    FontDesign design = FontDesign::standard;
    AppearanceColor color;

    friend bool operator==(const SearchGlyphStyle&, const SearchGlyphStyle&) = default;
};

// The search panel's colours that are not theme tokens but differ per theme: the header, the search
// field, the footer, the row previews and the key hints.
struct PanelThemeColors {
    AppThemePreset preset = AppThemePreset::nativeGlass;
    SearchGlyphStyle searchGlyph;
    AppearanceColor headerControl;
    AppearanceColor searchPlaceholder;
    AppearanceColor searchInputText;
    AppearanceColor footerForeground;
    AppearanceColor previewText;
    AppearanceColor keyHint;

    friend bool operator==(const PanelThemeColors&, const PanelThemeColors&) = default;
};

PanelThemeColors panelThemeColors(AppThemePreset preset);

} // namespace tavrine
