#include "core/library/TavrineDisplay.h"

#include "core/library/JsonFields.h"

namespace tavrine {

QJsonObject TavrineDisplay::toJson() const {
    QJsonObject object;
    const auto put = [&object](const char16_t* key, const std::optional<QString>& value) {
        if (value)
            object.insert(QString::fromUtf16(key), *value);
    };
    put(u"label", label);
    put(u"icon", icon);
    put(u"svgIcon", svgIcon);
    put(u"imageIcon", imageIcon);
    put(u"color", color);
    return object;
}

TavrineDisplay TavrineDisplay::fromJson(const QJsonObject& object) {
    return TavrineDisplay{json::optionalString(object, u"label"_qs), json::optionalString(object, u"icon"_qs),
                          json::optionalString(object, u"svgIcon"_qs), json::optionalString(object, u"imageIcon"_qs),
                          json::optionalString(object, u"color"_qs)};
}

} // namespace tavrine
