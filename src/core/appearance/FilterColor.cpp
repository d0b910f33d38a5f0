/*
 * Hashes a text to one of seven system colours, so equal values get equal colours without storing
 * anything.
 */
#include "core/appearance/FilterColor.h"

#include "core/text/Text.h"

#include <array>
#include <cstdint>

namespace tavrine {

AppearanceColor filterColor(const QString& value) {
    static constexpr std::array<SystemColor, 7> palette{
        SystemColor::green, SystemColor::blue, SystemColor::orange, SystemColor::purple,
        SystemColor::pink,  SystemColor::cyan, SystemColor::yellow};
    std::int64_t sum = 0;
    for (const char32_t codePoint : text::lower(value).toUcs4())
        sum += codePoint;
    // "ab" sums to 97 + 98 = 195, and 195 % 7 = 6 picks yellow. Reordering or resizing the palette
    // recolours existing values.
    return AppearanceColor::system(palette[static_cast<size_t>(sum % std::int64_t(palette.size()))]);
}

} // namespace tavrine
