#include "core/appearance/Oklch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tavrine {
namespace {

double linear(double component) {
    return component <= 0.04045 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

double encoded(double component) {
    return component <= 0.0031308 ? component * 12.92 : 1.055 * std::pow(component, 1 / 2.4) - 0.055;
}

// Linear sRGB of an OKLCH colour, unclamped (Björn Ottosson's matrices).
std::array<double, 3> linearRgb(double lightness, double chroma, double hue) {
    const double radians = hue * std::numbers::pi / 180;
    const double a = chroma * std::cos(radians), b = chroma * std::sin(radians);
    const double l = std::pow(lightness + 0.3963377774 * a + 0.2158037573 * b, 3);
    const double m = std::pow(lightness - 0.1055613458 * a - 0.0638541728 * b, 3);
    const double s = std::pow(lightness - 0.0894841775 * a - 1.2914855480 * b, 3);
    return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

bool fits(const std::array<double, 3>& rgb) {
    constexpr double slack = 1e-6;
    return std::ranges::all_of(rgb, [](double c) { return c >= -slack && c <= 1 + slack; });
}

SrgbColor encodedColor(const std::array<double, 3>& rgb) {
    auto channel = [](double c) { return std::clamp(encoded(std::clamp(c, 0.0, 1.0)), 0.0, 1.0); };
    return SrgbColor{channel(rgb[0]), channel(rgb[1]), channel(rgb[2]), 1};
}

} // namespace

OklchColor toOklch(const SrgbColor& color) {
    const double r = linear(color.red), g = linear(color.green), b = linear(color.blue);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    const double lightness = 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
    const double a = 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s;
    const double bb = 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s;
    double hue = std::atan2(bb, a) * 180 / std::numbers::pi;
    if (hue < 0)
        hue += 360;
    return {lightness, std::hypot(a, bb), hue};
}

SrgbColor fromOklch(const OklchColor& color) {
    return encodedColor(linearRgb(color.lightness, color.chroma, color.hue));
}

SrgbColor inGamut(double lightness, double chroma, double hue) {
    lightness = std::clamp(lightness, 0.0, 1.0);
    if (fits(linearRgb(lightness, chroma, hue)))
        return encodedColor(linearRgb(lightness, chroma, hue));
    // The most chroma that fits at this lightness and hue: sRGB's edge is crossed once along it.
    double low = 0, high = chroma;
    for (int step = 0; step < 24; ++step) {
        const double middle = (low + high) / 2;
        (fits(linearRgb(lightness, middle, hue)) ? low : high) = middle;
    }
    return encodedColor(linearRgb(lightness, low, hue));
}

double relativeLuminance(const SrgbColor& color) {
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

double contrastRatio(const SrgbColor& first, const SrgbColor& second) {
    const double a = relativeLuminance(first), b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

SrgbColor legibleLightness(const SrgbColor& color, const SrgbColor& backing, double minimum) {
    SrgbColor opaque = color;
    opaque.alpha = 1;
    if (contrastRatio(opaque, backing) >= minimum)
        return opaque;
    const OklchColor start = toOklch(opaque);
    const auto at = [&](double lightness) { return inGamut(lightness, start.chroma, start.hue); };
    const auto reaches = [&](double lightness) { return contrastRatio(at(lightness), backing) >= minimum; };
    // Along each direction the contrast grows as the lightness leaves the backing's; find the least
    // step that reaches the aim, and take the nearer of the two directions.
    struct Way {
        double end;
        double found = -1;
    };
    std::array<Way, 2> ways{Way{0}, Way{1}};
    for (Way& way : ways) {
        if (!reaches(way.end))
            continue;
        double near = start.lightness, far = way.end;
        for (int step = 0; step < 30; ++step) {
            const double middle = (near + far) / 2;
            (reaches(middle) ? far : near) = middle;
        }
        way.found = far;
    }
    const auto distance = [&](const Way& way) { return std::abs(way.found - start.lightness); };
    const Way* best = nullptr;
    for (const Way& way : ways)
        if (way.found >= 0 && (!best || distance(way) < distance(*best)))
            best = &way;
    if (best) {
        // Grey text that has to cross the backing's lightness (dark text on a dark fill) has no hue to
        // keep and looks washed out just past it: it goes to the far end, as text on such a fill does.
        constexpr double grey = 0.04;
        const bool darker = relativeLuminance(opaque) < relativeLuminance(backing);
        const bool crosses = (best->end == 1) == darker;
        return at(crosses && start.chroma < grey ? best->end : best->found);
    }
    // Neither end reaches it: the end that comes nearest.
    return contrastRatio(at(0), backing) >= contrastRatio(at(1), backing) ? at(0) : at(1);
}

} // namespace tavrine
