#pragma once

#include "core/library/TavrineDisplay.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tavrine {

// A user-defined badge naming where entries come from (a source, product or vendor).
struct IdentityBadgePreset {
    QString id;                       // by convention an upper-case UUID
    QString label;                    // never empty once normalised
    QString icon;                     // a symbol name or short lettering; "seal" when the user gave none
    std::optional<QString> imageIcon; // an uploaded image, relative to the library folder
    QString color; // a badge colour name, or six hexadecimal digits with or without "#", lower-case

    friend bool operator==(const IdentityBadgePreset&, const IdentityBadgePreset&) = default;

    // The badge as an entry's display overrides; never an svgIcon.
    TavrineDisplay display() const;

    // Compact JSON with the keys "id", "label", "icon", "imageIcon" (left out when absent), "color".
    void appendJson(QByteArray& out) const;
    // The four string keys are required; "imageIcon" may be missing or null. Throws DecodingError.
    static IdentityBadgePreset fromJson(const QJsonObject& object);
};

} // namespace tavrine
