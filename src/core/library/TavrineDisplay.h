#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tavrine {

// Per-entry overrides of the entry's badge.
struct TavrineDisplay {
    std::optional<QString> label;
    std::optional<QString> icon;
    std::optional<QString> svgIcon;
    std::optional<QString> imageIcon;
    std::optional<QString> color;

    friend bool operator==(const TavrineDisplay&, const TavrineDisplay&) = default;

    // Appends compact UTF-8 JSON with the keys "label", "icon", "svgIcon", "imageIcon", "color";
    // absent fields are left out.
    void appendJson(QByteArray& out) const;
    // A missing key or null is absent; any other non-string value throws DecodingError.
    static TavrineDisplay fromJson(const QJsonObject& object);
};

} // namespace tavrine
