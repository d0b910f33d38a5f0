/*
 * Converts between badge colour strings and colours, and answers two questions for the colour
 * picker. A string is tried as a name first and as hexadecimal digits second, so names stay
 * adaptive while digits give one fixed colour. What hexString writes, optionalColor can read back,
 * to the nearest 1/255 and without the opacity.
 */
#include "core/appearance/BadgePalette.h"

#include "core/appearance/TypeBadgeDefaultsStore.h"
#include "core/text/Text.h"

#include <algorithm>
#include <cmath>

namespace tavrine::BadgePalette {
namespace {

// Compares exactly, so the caller must lower-case the name first.
std::optional<SystemColor> namedColor(const QString& lowerCased) {
    static constexpr std::pair<QStringView, SystemColor> names[] = {
        {u"green", SystemColor::green},  {u"blue", SystemColor::blue},     {u"orange", SystemColor::orange},
        {u"red", SystemColor::red},      {u"purple", SystemColor::purple}, {u"pink", SystemColor::pink},
        {u"cyan", SystemColor::cyan},    {u"gray", SystemColor::gray},     {u"grey", SystemColor::gray},
        {u"yellow", SystemColor::yellow}};
    for (const auto& [name, color] : names)
        if (lowerCased == name)
            return color;
    return std::nullopt;
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

std::optional<AppearanceColor> optionalColor(const std::optional<QString>& name) {
    if (!name)
        return std::nullopt;
    if (const std::optional<SystemColor> named = namedColor(text::lower(*name)))
        return AppearanceColor::system(*named);
    // Only the view's ends move while "#" is stripped; the caller's string is neither copied nor
    // changed.
    QStringView digits(*name);
    while (digits.startsWith(u'#'))
        digits = digits.sliced(1);
    while (digits.endsWith(u'#'))
        digits.chop(1);
    if (digits.size() != 6)
        return std::nullopt;
    int value = 0;
    for (const QChar c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        // Six digits stay below 2^24, so the int cannot overflow. "FF9500" becomes 16749824, which
        // the shifts below split into 255, 149 and 0.
        value = value * 16 + digit;
    }
    return AppearanceColor::rgb(((value >> 16) & 255) / 255.0, ((value >> 8) & 255) / 255.0,
                                (value & 255) / 255.0);
}

std::optional<QString> hexString(const SrgbColor& color) {
    QString out = u"#"_qs;
    for (const double component : {color.red, color.green, color.blue}) {
        // Tested before the clamp because NaN would pass through it and lround has no meaningful
        // result for NaN. Infinity is refused here too, not clamped.
        if (!std::isfinite(component))
            return std::nullopt;
        const long byte = std::lround(std::clamp(component * 255, 0.0, 255.0));
        // Padding keeps two digits per component: 5 becomes "05". Without it the text could fall
        // short of the six digits optionalColor requires.
        out += QString::number(byte, 16).rightJustified(2, u'0').toUpper();
    }
    return out;
}

AppearanceColor contrastColor(const QString& name) {
    const QString lowerCased = text::lower(name);
    if (lowerCased == u"yellow" || lowerCased == u"cyan" || lowerCased == u"pink")
        return AppearanceColor::black(0.75);
    return AppearanceColor::white();
}

bool isCustomSelection(const QString& selection) {
    return !TypeBadgeDefaultsStore::supportedColors().contains(text::lower(selection));
}

} // namespace tavrine::BadgePalette
