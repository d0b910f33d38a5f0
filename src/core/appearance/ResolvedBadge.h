#pragma once

#include "core/appearance/AppearanceColor.h"

#include <QString>

#include <optional>

namespace tavrine {

// A badge ready to draw.
struct ResolvedBadge {
    QString label;
    QString icon; // drawn when there is no usable image
    // The absolute path of an existing image drawn in place of the icon.
    std::optional<QString> imageIconURL;
    bool imageIsTemplate = false; // the image is tinted with the badge colour
    AppearanceColor color;        // of the label, the icon and the background

    friend bool operator==(const ResolvedBadge&, const ResolvedBadge&) = default;
};

} // namespace tavrine
