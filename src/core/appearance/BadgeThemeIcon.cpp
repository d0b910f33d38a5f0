/*
 * Works in two steps that meet in an optional relative path. The first builds the path of a
 * shipped image from a preset and an item type by text alone, and the second checks such a path
 * and resolves it against a resource root. A missing path passes through the second step as none,
 * so the two can be chained without a test between them.
 */
#include "core/appearance/BadgeThemeIcon.h"

#include "core/text/Text.h"

#include <QDir>
#include <QFileInfo>

namespace tavrine::BadgeThemeIcon {

const QStringList& supportedExtensions() {
    static const QStringList extensions{u"svg"_qs, u"png"_qs, u"jpg"_qs, u"jpeg"_qs};
    return extensions;
}

std::optional<QString> presetImagePath(TypeBadgePreset preset, TavrineItemType type) {
    QString folder;
    switch (preset) {
    case TypeBadgePreset::pixel:
        folder = u"Pixel"_qs;
        break;
    case TypeBadgePreset::cyber:
        folder = u"Cyber"_qs;
        break;
    case TypeBadgePreset::gothic:
        folder = u"Gothic"_qs;
        break;
    case TypeBadgePreset::playful:
    case TypeBadgePreset::utility:
    case TypeBadgePreset::minimal:
        return std::nullopt;
    }
    // The group type's file stem is "group", not its raw value.
    const QString stem = type == TavrineItemType::commandGroup ? u"group"_qs : rawValue(type);
    // For example, cyber with commandGroup gives "BadgeThemes/Cyber/cyber-group.svg".
    return u"BadgeThemes/"_qs + folder + u'/' + folder.toLower() + u'-' + stem + u".svg"_qs;
}

std::optional<QString> url(const std::optional<QString>& relativePath, const QString& resourceRoot) {
    if (!relativePath)
        return std::nullopt;
    const QString path = text::trimmed(*relativePath);
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u".."))
        return std::nullopt;
    // With an empty root, the join below would turn "a.svg" into "/a.svg", a path at the top of
    // the file system.
    if (resourceRoot.isEmpty())
        return std::nullopt;
    const QString candidate = QDir::cleanPath(resourceRoot + u'/' + path);
    const QFileInfo file(candidate);
    if (!supportedExtensions().contains(file.suffix().toLower()))
        return std::nullopt;
    if (!file.exists())
        return std::nullopt;
    return candidate;
}

} // namespace tavrine::BadgeThemeIcon
