/*
 * Writes and reads the badge overrides as a JSON object in which a missing key means no override.
 */
#include "core/library/TavrineDisplay.h"

#include "core/store/Json.h"

namespace tavrine {

void TavrineDisplay::appendJson(QByteArray& out) const {
    json::ObjectWriter object(out);
    // Only the optional is tested, so a field set to an empty string is still written.
    const auto put = [&object](QStringView key, const std::optional<QString>& value) {
        if (value)
            object.field(key, *value);
    };
    put(u"label", label);
    put(u"icon", icon);
    put(u"svgIcon", svgIcon);
    put(u"imageIcon", imageIcon);
    put(u"color", color);
}

TavrineDisplay TavrineDisplay::fromJson(const QJsonObject& object) {
    // The values are matched to the fields by position, so they must keep the header's declaration
    // order; a swap would still compile.
    return TavrineDisplay{json::optionalString(object, u"label"_qs), json::optionalString(object, u"icon"_qs),
                          json::optionalString(object, u"svgIcon"_qs),
                          json::optionalString(object, u"imageIcon"_qs),
                          json::optionalString(object, u"color"_qs)};
}

} // namespace tavrine
