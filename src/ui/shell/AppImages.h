#pragma once

// The application's two icons, read from the resource folder on every call (nothing is cached).

#include <QIcon>

#include <optional>

namespace tavrine::AppImages {

// The application icon in every size shipped; none when its files are missing or unreadable.
std::optional<QIcon> appIcon();

// The tray icon, 18 px with a 36-px image for dense screens: the menu-bar glyph (a template: only its
// shape counts) in white on a filled blue badge. A tray draws it on a bar of its own colour, which the
// application cannot know (black under i3 and sway, light under others): the white glyph stands out
// from a dark bar, the badge from a light one. Without the glyph's files it is the "terminal" symbol
// on the badge, and without that an empty icon.
QIcon menuBarIcon();

} // namespace tavrine::AppImages
