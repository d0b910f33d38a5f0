/*
 * Keeps the raw values, card texts and theme recommendations of the three preset enums in constant
 * tables and looks them up with the enum value as the index. Only position ties a row to its case,
 * so adding, removing or moving a case needs the same change in its table and in the header's
 * array of all cases. Reading a raw value back walks that array and compares each case's row.
 */
#include "core/appearance/AppearancePresets.h"

namespace tavrine {
namespace {

// One theme's texts plus the font and badge presets that go with it. The views point at string
// literals, which live as long as the program, so a row owns no text.
struct ThemeRow {
    QStringView raw;
    QStringView title;
    QStringView subtitle;
    AppFontPreset font;
    TypeBadgePreset badges;
};

struct FontRow {
    QStringView raw;
    QStringView title;
};

struct BadgeRow {
    QStringView raw;
    QStringView title;
    QStringView subtitle;
};

// Indexed by the enums' declaration order.
constexpr std::array<ThemeRow, 6> themeRows{{
    {u"nativeGlass", u"Native Glass", u"Liquid glass, rounded, native", AppFontPreset::systemRounded,
     TypeBadgePreset::playful},
    {u"terminalAscii", u"Terminal / ASCII", u"Dark console, monospace, glyphs", AppFontPreset::monospacedUI,
     TypeBadgePreset::minimal},
    {u"medievalScroll", u"Medieval / Scroll", u"Parchment, serif, gothic icons", AppFontPreset::serif,
     TypeBadgePreset::gothic},
    {u"pixelArt", u"Pixel Art", u"Crisp blocks, pixel icons", AppFontPreset::compact, TypeBadgePreset::pixel},
    {u"blueprintLab", u"Blueprint Lab", u"Deep navy, cyan schematics", AppFontPreset::systemDefault,
     TypeBadgePreset::utility},
    {u"sakuraArchive", u"Sakura Archive", u"Soft paper, rose ink", AppFontPreset::systemRounded,
     TypeBadgePreset::utility},
}};

constexpr std::array<FontRow, 5> fontRows{{
    {u"systemRounded", u"System Rounded"},
    {u"systemDefault", u"System Default"},
    {u"serif", u"New York / Serif"},
    {u"compact", u"Compact"},
    {u"monospacedUI", u"Monospaced UI"},
}};

// Titles and raw values are independent: utility is stored as "utility" but shown as "Native
// Line". A title can be reworded freely, while a changed raw value would make settings saved under
// the old one unreadable.
constexpr std::array<BadgeRow, 6> badgeRows{{
    {u"playful", u"Native Fill", u"Solid SF Symbols"},
    {u"utility", u"Native Line", u"Outline SF Symbols"},
    {u"minimal", u"Glyph", u"Compact text glyphs"},
    {u"pixel", u"Pixel", u"Pixelarticons SVG"},
    {u"cyber", u"Cyber", u"Cyber Icons SVG"},
    {u"gothic", u"Gothic", u"Analog Gothic SVG"},
}};

// The index is not range-checked, so the value must be a declared case. TypeBadgePreset::minimal,
// for example, is 2 and picks the third badge row.
template <typename Enum, typename Rows> const auto& row(const Rows& rows, Enum value) {
    return rows[static_cast<size_t>(value)];
}

// Compares in declaration order and returns the first match. A case left out of `all` can never be
// read back, even though its row exists and rawValue still writes it.
template <typename Enum, size_t N, typename Rows>
std::optional<Enum> fromRaw(const std::array<Enum, N>& all, const Rows& rows, QStringView raw) {
    for (const Enum value : all)
        if (raw == row(rows, value).raw)
            return value;
    return std::nullopt;
}

} // namespace

QString rawValue(AppThemePreset preset) {
    return row(themeRows, preset).raw.toString();
}
QString rawValue(AppFontPreset preset) {
    return row(fontRows, preset).raw.toString();
}
QString rawValue(TypeBadgePreset preset) {
    return row(badgeRows, preset).raw.toString();
}

std::optional<AppThemePreset> appThemePresetFromRaw(QStringView raw) {
    return fromRaw(allAppThemePresets, themeRows, raw);
}
std::optional<AppFontPreset> appFontPresetFromRaw(QStringView raw) {
    return fromRaw(allAppFontPresets, fontRows, raw);
}
std::optional<TypeBadgePreset> typeBadgePresetFromRaw(QStringView raw) {
    return fromRaw(allTypeBadgePresets, badgeRows, raw);
}

QString title(AppThemePreset preset) {
    return row(themeRows, preset).title.toString();
}
QString subtitle(AppThemePreset preset) {
    return row(themeRows, preset).subtitle.toString();
}
QString title(AppFontPreset preset) {
    return row(fontRows, preset).title.toString();
}
QString title(TypeBadgePreset preset) {
    return row(badgeRows, preset).title.toString();
}
QString subtitle(TypeBadgePreset preset) {
    return row(badgeRows, preset).subtitle.toString();
}

AppFontPreset recommendedFont(AppThemePreset preset) {
    return row(themeRows, preset).font;
}
TypeBadgePreset recommendedBadgePreset(AppThemePreset preset) {
    return row(themeRows, preset).badges;
}

} // namespace tavrine
