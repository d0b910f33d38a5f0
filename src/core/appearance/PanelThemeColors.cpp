/*
 * Builds the search panel's text and glyph colours for a theme in two layers: a shared set based
 * on the theme's accent and the system colours, then the theme's own overrides. The result is a
 * plain value, computed anew on each call.
 */
#include "core/appearance/PanelThemeColors.h"

#include "core/appearance/ThemeTokens.h"

namespace tavrine {
namespace {

using C = AppearanceColor;

const C secondary = C::system(SystemColor::secondary);
const C primary = C::system(SystemColor::primary);

} // namespace

PanelThemeColors panelThemeColors(AppThemePreset preset) {
    const C accent = AppThemeResolver::tokens(preset).accent;
    // The second value is true with the names "magnifyingglass" and "scope", and false with the
    // literal ">".
    const SearchGlyphStyle magnifier{u"magnifyingglass"_qs, true, FontWeight::semibold, FontDesign::standard,
                                     accent};
    // Most themes share these; the switch below overrides what differs.
    PanelThemeColors colors{
        .preset = preset,
        .searchGlyph = magnifier,
        .headerControl = accent,
        .searchPlaceholder = secondary,
        .searchInputText = primary,
        .footerForeground = secondary,
        .previewText = secondary,
        .keyHint = secondary.opacity(0.65),
    };
    // A field that a case leaves out keeps its shared value: terminalAscii, for example, still has
    // the accent as headerControl and secondary as footerForeground. A preset that no case names
    // gets the shared set unchanged.
    switch (preset) {
    case AppThemePreset::nativeGlass:
        // Only the glyph leaves the accent here; headerControl keeps it.
        colors.searchGlyph.color = secondary;
        break;
    case AppThemePreset::terminalAscii:
        // Assigning the whole glyph replaces all five values, so weight, design and accent must be
        // given again. Cases that set only the weight keep the magnifier and its accent.
        colors.searchGlyph = {u">"_qs, false, FontWeight::black, FontDesign::monospaced, accent};
        colors.searchPlaceholder = C::rgb(0.44, 0.9, 0.56, 0.7);
        colors.searchInputText = C::rgb(0.55, 1.0, 0.66);
        colors.previewText = C::rgb(0.73, 0.88, 0.78, 0.88);
        break;
    case AppThemePreset::medievalScroll:
        colors.searchGlyph.weight = FontWeight::bold;
        colors.headerControl = C::rgb(0.98, 0.86, 0.62);
        colors.searchPlaceholder = C::white();
        colors.searchInputText = C::white();
        colors.footerForeground = C::rgb(0.98, 0.87, 0.65, 0.86);
        // Dark brown, while this theme's search and footer text is light, so the preview colour
        // cannot stand in for the others. pixelArt has the same split.
        colors.previewText = C::rgb(0.2, 0.105, 0.035, 0.92);
        colors.keyHint = C::rgb(0.98, 0.87, 0.65, 0.7);
        break;
    case AppThemePreset::pixelArt:
        colors.searchGlyph.weight = FontWeight::black;
        colors.headerControl = C::rgb(0.98, 0.9, 0.68);
        colors.searchPlaceholder = C::white(0.72);
        colors.searchInputText = C::white();
        colors.footerForeground = C::white(0.82);
        colors.previewText = C::rgb(0.18, 0.12, 0.055, 0.88);
        colors.keyHint = C::white(0.68);
        break;
    case AppThemePreset::blueprintLab:
        colors.searchGlyph = {u"scope"_qs, true, FontWeight::bold, FontDesign::standard, accent};
        colors.searchPlaceholder = C::rgb(0.66, 0.9, 1.0, 0.7);
        colors.searchInputText = C::white();
        colors.previewText = C::rgb(0.76, 0.9, 0.98, 0.88);
        break;
    case AppThemePreset::sakuraArchive:
        // Only the search and preview texts turn rose; the footer and key hints stay on the system
        // secondary colour.
        colors.searchPlaceholder = C::rgb(0.52, 0.18, 0.3, 0.64);
        colors.searchInputText = C::rgb(0.34, 0.09, 0.18);
        colors.previewText = C::rgb(0.3, 0.1, 0.17, 0.88);
        break;
    }
    return colors;
}

} // namespace tavrine
