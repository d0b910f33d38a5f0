/*
 * Works out how well one colour reads on another and adjusts a foreground until it reads well
 * enough. Colours are first flattened to opaque ones, since contrast is taken between two solid
 * colours; luminance and the ratio then follow the WCAG formula. legibleOn() repeats that
 * measurement on candidate after candidate, while textSurface() builds, from the theme's preset
 * and row fill, an opaque surface to measure against.
 */
#include "ui/theme/Contrast.h"

#include "ui/theme/Materials.h"
#include "ui/theme/QtAppearance.h"

#include <cmath>

namespace tavrine {
namespace {

double linear(double component) {
    return component <= 0.04045 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// Ignores the alpha of `bottom` and returns an opaque colour, so `bottom` has to be opaque
// already. Black at alpha 0.25 over white gives 0.75 in each channel.
QColor over(const QColor& top, const QColor& bottom) {
    const double alpha = top.alphaF();
    auto blend = [&](double a, double b) { return a * alpha + b * (1 - alpha); };
    return QColor::fromRgbF(float(blend(top.redF(), bottom.redF())),
                            float(blend(top.greenF(), bottom.greenF())),
                            float(blend(top.blueF(), bottom.blueF())));
}

} // namespace

QColor composited(const QColor& top, const QColor& bottom) {
    return over(top, over(bottom, Qt::white));
}

double contrastRatio(const QColor& first, const QColor& second) {
    const double a = luminance(first), b = luminance(second);
    // The order of the arguments does not matter. The 0.05 keeps the divisor above zero: white on
    // black gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor legibleOn(const QColor& foreground, const QColor& surface, double minimum) {
    const QColor opaqueSurface = over(surface, Qt::white);
    const auto reaches = [&](const QColor& candidate) {
        return contrastRatio(over(candidate, opaqueSurface), opaqueSurface) >= minimum;
    };
    if (reaches(foreground))
        return foreground;
    // Steps of 2 %, of opacity and then of lightness: small enough to stop close to the threshold.
    QColor opaque = foreground;
    // Skipped for an opaque foreground. From 0.95 the steps are 0.97, 0.99 and then exactly 1, so
    // the lightness search below starts from a solid colour.
    for (float alpha = foreground.alphaF(); alpha < 1;) {
        alpha = std::min(alpha + 0.02f, 1.0f);
        opaque.setAlphaF(alpha);
        if (reaches(opaque))
            return opaque;
    }
    // At a luminance of 0.18 white and black are about equally far away: 1.05 / 0.23 = 4.57
    // against 0.23 / 0.05 = 4.6. Going dark above it and light below it takes the side with more
    // room.
    const bool darken = luminance(opaqueSurface) > 0.18;
    QColor hsl = opaque.toHsl();
    const float hue = hsl.hslHueF(), saturation = hsl.hslSaturationF();
    float lightness = hsl.lightnessF();
    for (int step = 0; step < 50; ++step) {
        lightness = std::clamp(lightness + (darken ? -0.02f : 0.02f), 0.0f, 1.0f);
        const QColor candidate = QColor::fromHslF(hue, saturation, lightness);
        // Black or white ends the search even when it falls short of `minimum`, as there is no
        // lightness left to try.
        if (reaches(candidate) || lightness <= 0 || lightness >= 1)
            return candidate.toRgb();
    }
    return foreground;
}

QColor textSurface(const ThemeContext& theme) {
    QColor base;
    switch (theme.preset()) {
    case AppThemePreset::nativeGlass:
        base = over(materialColor(Material::ultraThin, theme.environment.scheme),
                    theme.dark() ? QColor(30, 30, 32) : QColor(236, 236, 238));
        break;
    case AppThemePreset::terminalAscii:
        base = srgb(0.015, 0.045, 0.036);
        break;
    case AppThemePreset::medievalScroll:
        base = srgb(0.8, 0.61, 0.31);
        break;
    case AppThemePreset::pixelArt:
        base = srgb(0.98, 0.72, 0.3);
        break;
    case AppThemePreset::blueprintLab:
        base = srgb(0.02, 0.09, 0.18);
        break;
    case AppThemePreset::sakuraArchive:
        base = srgb(0.99, 0.94, 0.95);
        break;
    }
    // Boxes shade what they hold by a few percent of the text colour each (a card's, a row's within it):
    // two of them.
    constexpr double boxShade = 0.1;
    // Innermost first: the row fill over the base, then the box shade over both.
    return over(theme.system(SystemColor::primary, boxShade), over(theme.color(theme.tokens.rowFill), base));
}

} // namespace tavrine
