#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tavrine {

// The behaviour badge of one entry type.
struct TypeBadgeDefault {
    QString label;
    QString icon;                     // a symbol name or short lettering
    QString color;                    // one of the supported badge colour names
    std::optional<QString> imageIcon; // a badge image among the application's resources

    friend bool operator==(const TypeBadgeDefault&, const TypeBadgeDefault&) = default;

    // Compact JSON with the keys "label", "icon", "color", "imageIcon" (left out when absent).
    void appendJson(QByteArray& out) const;
    // The three string keys are required; "imageIcon" may be missing or null. Throws DecodingError.
    static TypeBadgeDefault fromJson(const QJsonObject& object);
};

// One tile of a badge icon picker: its caption and the icon it sets.
struct BadgeIconSuggestion {
    QString title;
    QString icon;

    friend bool operator==(const BadgeIconSuggestion&, const BadgeIconSuggestion&) = default;
};

} // namespace tavrine
