#pragma once

#include <optional>
#include <variant>

namespace tavrine {

// A colour as drawn: sRGB components and opacity, each from 0 to 1.
struct SrgbColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    friend bool operator==(const SrgbColor&, const SrgbColor&) = default;
};

enum class ColorScheme { light, dark };

// The desktop's colours that follow light and dark appearance. The nine badge colours come first, in
// the order of their names; then the hierarchical foreground styles, the window background and the
// user's accent colour.
enum class SystemColor {
    red,
    orange,
    yellow,
    green,
    blue,
    purple,
    pink,
    cyan,
    gray,
    primary,
    secondary,
    tertiary,
    windowBackground,
    accent,
};

// What an adaptive colour is resolved against where it is drawn.
struct ColorEnvironment {
    ColorScheme scheme = ColorScheme::light;
    // The user's accent colour where the desktop names one; the scheme's blue otherwise.
    std::optional<SrgbColor> accent;

    friend bool operator==(const ColorEnvironment&, const ColorEnvironment&) = default;
};

// A colour of the interface: a fixed sRGB colour or an adaptive system colour, with an opacity
// factor. "c at x" is c.opacity(x): the factor multiplies the colour's own opacity.
class AppearanceColor {
public:
    AppearanceColor() = default;

    static AppearanceColor rgb(double red, double green, double blue, double alpha = 1) {
        return AppearanceColor(SrgbColor{red, green, blue, 1}, alpha);
    }
    static AppearanceColor system(SystemColor color, double alpha = 1) {
        return AppearanceColor(color, alpha);
    }
    static AppearanceColor white(double alpha = 1) { return rgb(1, 1, 1, alpha); }
    static AppearanceColor black(double alpha = 1) { return rgb(0, 0, 0, alpha); }
    static AppearanceColor clear() { return rgb(0, 0, 0, 0); }

    AppearanceColor opacity(double factor) const {
        AppearanceColor copy = *this;
        copy.opacity_ *= factor;
        return copy;
    }

    bool isAdaptive() const { return std::holds_alternative<SystemColor>(source_); }
    // The system colour this colour follows; none for a fixed colour.
    std::optional<SystemColor> systemColor() const;
    // The opacity factor applied on top of the source colour's own opacity.
    double opacityFactor() const { return opacity_; }

    SrgbColor resolved(const ColorEnvironment& environment) const;

    friend bool operator==(const AppearanceColor&, const AppearanceColor&) = default;

private:
    AppearanceColor(std::variant<SrgbColor, SystemColor> source, double opacity)
        : source_(source)
        , opacity_(opacity) {}

    std::variant<SrgbColor, SystemColor> source_ = SrgbColor{0, 0, 0, 1};
    double opacity_ = 1;
};

// The system colour's value in a scheme, before any opacity factor. The accent resolves to the
// environment's accent colour, or to the scheme's blue without one.
SrgbColor systemColorValue(SystemColor color, const ColorEnvironment& environment);

} // namespace tavrine
