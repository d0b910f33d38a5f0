/*
 * Converts a badge to entry display overrides and to and from JSON. Values are carried over as
 * they are: a blank label or unknown colour passes here and is dealt with by normalized() in the
 * settings store.
 */
#include "core/appearance/IdentityBadgePreset.h"

#include "core/store/Json.h"

namespace tavrine {

TavrineDisplay IdentityBadgePreset::display() const {
    return TavrineDisplay{label, icon, std::nullopt, imageIcon, color};
}

void IdentityBadgePreset::appendJson(QByteArray& out) const {
    json::ObjectWriter object(out);
    object.field(u"id", id);
    object.field(u"label", label);
    object.field(u"icon", icon);
    if (imageIcon)
        object.field(u"imageIcon", *imageIcon);
    object.field(u"color", color);
}

IdentityBadgePreset IdentityBadgePreset::fromJson(const QJsonObject& object) {
    // Braced initialisers run left to right, so the order must match the struct's fields.
    return IdentityBadgePreset{
        json::requiredString(object, u"id"_qs), json::requiredString(object, u"label"_qs),
        json::requiredString(object, u"icon"_qs), json::optionalString(object, u"imageIcon"_qs),
        json::requiredString(object, u"color"_qs)};
}

} // namespace tavrine
