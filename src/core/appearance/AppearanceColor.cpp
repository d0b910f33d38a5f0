#include "core/appearance/AppearanceColor.h"

#include <array>

namespace tavrine {
namespace {

struct SchemePair {
    SrgbColor light;
    SrgbColor dark;
};

constexpr SrgbColor bytes(int red, int green, int blue, double alpha = 1) {
    return SrgbColor{red / 255.0, green / 255.0, blue / 255.0, alpha};
}

// The desktop has no adaptive system colours of its own, so one table gives them for both schemes,
// close to the values the interface was designed against. Indexed by SystemColor up to the accent.
constexpr std::array<SchemePair, 13> systemColors{{
    {bytes(255, 59, 48), bytes(255, 69, 58)},           // red
    {bytes(255, 149, 0), bytes(255, 159, 10)},          // orange
    {bytes(255, 204, 0), bytes(255, 214, 10)},          // yellow
    {bytes(40, 205, 65), bytes(50, 215, 75)},           // green
    {bytes(0, 122, 255), bytes(10, 132, 255)},          // blue
    {bytes(175, 82, 222), bytes(191, 90, 242)},         // purple
    {bytes(255, 45, 85), bytes(255, 55, 95)},           // pink
    {bytes(85, 190, 240), bytes(90, 200, 245)},         // cyan
    {bytes(142, 142, 147), bytes(152, 152, 157)},       // gray
    {bytes(0, 0, 0, 0.85), bytes(255, 255, 255, 0.85)}, // primary
    {bytes(0, 0, 0, 0.50), bytes(255, 255, 255, 0.55)}, // secondary
    {bytes(0, 0, 0, 0.26), bytes(255, 255, 255, 0.25)}, // tertiary
    {bytes(236, 236, 236), bytes(50, 50, 50)},          // windowBackground
}};

} // namespace

std::optional<SystemColor> AppearanceColor::systemColor() const {
    if (const auto* color = std::get_if<SystemColor>(&source_))
        return *color;
    return std::nullopt;
}

SrgbColor systemColorValue(SystemColor color, const ColorEnvironment& environment) {
    if (color == SystemColor::accent) {
        if (environment.accent)
            return *environment.accent;
        color = SystemColor::blue;
    }
    const SchemePair& pair = systemColors[static_cast<size_t>(color)];
    return environment.scheme == ColorScheme::dark ? pair.dark : pair.light;
}

SrgbColor AppearanceColor::resolved(const ColorEnvironment& environment) const {
    SrgbColor value = std::holds_alternative<SrgbColor>(source_)
                          ? std::get<SrgbColor>(source_)
                          : systemColorValue(std::get<SystemColor>(source_), environment);
    value.alpha *= opacity_;
    return value;
}

} // namespace tavrine
