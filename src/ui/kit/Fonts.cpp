#include "ui/kit/Fonts.h"

#include "ui/theme/QtAppearance.h"

#include <map>
#include <tuple>

namespace tavrine::Fonts {
namespace {

QFont cached(const AppFontDescriptor& descriptor) {
    // Fonts are asked for on every rebuild of a row; resolving families each time would cost more
    // than the lookup.
    static std::map<std::tuple<int, double, int, int>, QFont> fonts;
    const auto key = std::make_tuple(int(descriptor.design), descriptor.pixelSize, int(descriptor.weight),
                                     int(descriptor.width));
    auto found = fonts.find(key);
    if (found == fonts.end())
        found = fonts.emplace(key, toQFont(descriptor)).first;
    return found->second;
}

} // namespace

QFont system(double pixelSize, FontWeight weight, FontDesign design) {
    return cached(AppFontDescriptor{design, pixelSize, weight, FontWidth::standard});
}

QFont preset(AppFontPreset preset, double pixelSize, FontWeight weight) {
    return cached(AppFontResolver::font(preset, pixelSize, weight));
}

QFont bold(const QFont& font) {
    QFont result = font;
    if (result.weight() < QFont::Bold)
        result.setWeight(QFont::Bold);
    return result;
}

} // namespace tavrine::Fonts
