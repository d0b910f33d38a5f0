/*
 * Writes a type's badge default as a JSON object and reads it back under the same four keys.
 */
#include "core/appearance/TypeBadgeDefault.h"

#include "core/store/Json.h"

namespace tavrine {

void TypeBadgeDefault::appendJson(QByteArray& out) const {
    json::ObjectWriter object(out);
    object.field(u"label", label);
    object.field(u"icon", icon);
    object.field(u"color", color);
    if (imageIcon)
        object.field(u"imageIcon", *imageIcon);
}

TypeBadgeDefault TypeBadgeDefault::fromJson(const QJsonObject& object) {
    // Braced initialisers run from left to right, so with several bad keys the first in this order
    // raises the error.
    return TypeBadgeDefault{
        json::requiredString(object, u"label"_qs), json::requiredString(object, u"icon"_qs),
        json::requiredString(object, u"color"_qs), json::optionalString(object, u"imageIcon"_qs)};
}

} // namespace tavrine
