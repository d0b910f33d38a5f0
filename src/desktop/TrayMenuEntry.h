#pragma once

#include <QString>

namespace tavrine {

// One entry of the tray icon's menu.
struct TrayMenuEntry {
    QString label;
    bool enabled = true;
    bool separator = false;

    bool operator==(const TrayMenuEntry&) const = default;
};

} // namespace tavrine
