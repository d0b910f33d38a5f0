#include "ui/theme/Legibility.h"

#include "core/appearance/Oklch.h"
#include "ui/theme/QtAppearance.h"

#include <QHash>

#include <unordered_map>

#include <tuple>

namespace tavrine {
namespace {

// A selected row's accent tint, and the shade a row's foot and a card's boxes add to what they hold.
constexpr double selectionTint = 0.11;
constexpr double boxShade = 0.08;

QColor over(const QColor& top, const QColor& bottom) {
    const double alpha = top.alphaF();
    auto blend = [&](double a, double b) { return a * alpha + b * (1 - alpha); };
    return QColor::fromRgbF(float(blend(top.redF(), bottom.redF())),
                            float(blend(top.greenF(), bottom.greenF())),
                            float(blend(top.blueF(), bottom.blueF())));
}

SrgbColor plain(const QColor& color) {
    const QColor rgb = color.toRgb();
    return SrgbColor{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

QColor panelBacking(const ThemeContext& theme) {
    // Measured on each background's textures, away from the frame's edges: the part text may cross
    // that is nearest its colour.
    switch (theme.preset()) {
    case AppThemePreset::nativeGlass:
        return theme.dark() ? srgb(0.19, 0.2, 0.23) : srgb(0.84, 0.86, 0.89);
    case AppThemePreset::terminalAscii:
        return srgb(0.03, 0.095, 0.06);
    case AppThemePreset::medievalScroll:
        return srgb(0.65, 0.49, 0.29);
    case AppThemePreset::pixelArt:
        return srgb(0.72, 0.5, 0.25);
    case AppThemePreset::blueprintLab:
        return srgb(0.13, 0.28, 0.42);
    case AppThemePreset::sakuraArchive:
        // The petals that drift over it included.
        return srgb(0.9, 0.6, 0.68);
    }
    return srgb(0.84, 0.86, 0.89);
}

using LegibleKey = std::tuple<QRgba64, QRgba64, double>;

// What each moved colour was moved from.
std::unordered_map<quint64, QColor>& sources() {
    thread_local std::unordered_map<quint64, QColor> moved;
    return moved;
}

struct LegibleKeyHash {
    size_t operator()(const LegibleKey& key) const noexcept {
        return qHashMulti(0, quint64(std::get<0>(key)), quint64(std::get<1>(key)), std::get<2>(key));
    }
};

} // namespace

QColor textBacking(const ThemeContext& theme) {
    return textBacking(theme, theme.backing);
}

QColor textBacking(const ThemeContext& theme, Backing backing) {
    const QColor panel = panelBacking(theme);
    switch (backing) {
    case Backing::panel:
        return panel;
    case Backing::footer:
        return composited(theme.color(theme.tokens.footerFill), panel);
    case Backing::sheet:
        return composited(theme.system(SystemColor::primary, boxShade), panel);
    case Backing::row:
        break;
    }
    const QColor row = composited(theme.color(theme.tokens.rowFill), panel);
    const QColor selected = composited(withOpacity(theme.color(theme.tokens.accent), selectionTint), row);
    return composited(theme.system(SystemColor::primary, boxShade), selected);
}

QColor composited(const QColor& top, const QColor& bottom) {
    return over(top, over(bottom, Qt::white));
}

double contrastRatio(const QColor& first, const QColor& second) {
    return tavrine::contrastRatio(plain(first), plain(second));
}

QColor legibleOn(const QColor& color, const QColor& backing, double minimum) {
    // Widgets live on the main thread; the kept colours are a few hundred at most.
    thread_local std::unordered_map<LegibleKey, QColor, LegibleKeyHash> kept;
    const LegibleKey key{color.rgba64(), backing.rgba64(), minimum};
    if (const auto found = kept.find(key); found != kept.end())
        return found->second;
    const QColor opaqueBacking = over(backing, Qt::white);
    // A translucent colour is drawn as its solid equivalent over the backing: over the lighter and
    // darker parts of a textured surface a translucent one would follow them and lose its contrast.
    QColor legible = color.alphaF() < 1 ? over(color, opaqueBacking) : color;
    if (contrastRatio(legible, opaqueBacking) < minimum) {
        // A hair past the aim: the colour is drawn in 8-bit channels.
        constexpr double rounding = 1.02;
        const SrgbColor moved = legibleLightness(plain(legible), plain(opaqueBacking), minimum * rounding);
        legible = QColor::fromRgbF(float(moved.red), float(moved.green), float(moved.blue));
        sources().emplace(quint64(legible.rgba64()), color);
    }
    kept.emplace(key, legible);
    return legible;
}

std::optional<QColor> legibleSource(const QColor& shown) {
    const auto found = sources().find(quint64(shown.rgba64()));
    if (found == sources().end())
        return std::nullopt;
    return found->second;
}

FilledFace filledFace(const QColor& fill) {
    const QColor white(Qt::white);
    const QColor dark = srgb(0.08, 0.06, 0.05);
    const double whiteContrast = contrastRatio(white, fill);
    if (whiteContrast >= bodyTextContrast)
        return {fill, white};
    if (whiteContrast < symbolContrast && contrastRatio(dark, fill) >= bodyTextContrast)
        return {fill, dark};
    // The fill moves away from white until white reads on it.
    return {legibleOn(fill, white, bodyTextContrast), white};
}

QColor visibleEdge(const QColor& edge, const QColor& fill, const ThemeContext& theme) {
    const QColor outside = textBacking(theme);
    const QColor inside = composited(fill, outside);
    if (contrastRatio(inside, outside) >= edgeContrast ||
        contrastRatio(composited(edge, inside), inside) >= edgeContrast)
        return edge;
    return theme.system(SystemColor::secondary, 0.35);
}

} // namespace tavrine
