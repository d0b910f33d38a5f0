#pragma once

// The application's two icons, read from the resource folder on every call (nothing is cached).

#include "core/appearance/AppearanceColor.h"

#include <QIcon>

#include <optional>

namespace tavrine::AppImages {

// The application icon in every size shipped; none when its files are missing or unreadable.
std::optional<QIcon> appIcon();

// The tray icon for a tray of the given scheme (light ink on a dark tray, dark ink on a light one),
// 18 px with a 36-px image for dense screens. Without its files it is the "terminal" symbol in the same
// ink, and without that an empty icon.
QIcon menuBarIcon(ColorScheme trayScheme);

} // namespace tavrine::AppImages
