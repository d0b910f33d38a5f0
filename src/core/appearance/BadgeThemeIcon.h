#pragma once

#include "core/appearance/AppearancePresets.h"
#include "core/library/TavrineItemType.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavrine::BadgeThemeIcon {

// The image types a shipped badge image may have, compared lower-cased.
const QStringList& supportedExtensions();

// The shipped image of a badge preset for a type, relative to the resource folder:
// "BadgeThemes/<Pixel|Cyber|Gothic>/<pixel|cyber|gothic>-<command|group|bug|script|note>.svg".
// None for the presets without images.
std::optional<QString> presetImagePath(TypeBadgePreset preset, TavrineItemType type);

// The absolute path of an existing badge image inside the resource folder, from a path relative to
// it. None for no path, a blank one, one that starts with "/" or holds ".." anywhere, an
// unsupported extension or a file that is not there. Asks the file system on every call.
std::optional<QString> url(const std::optional<QString>& relativePath, const QString& resourceRoot);

} // namespace tavrine::BadgeThemeIcon
