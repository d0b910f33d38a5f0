#include "model/ChooserStart.h"

#include <QDir>
#include <QFileInfo>

namespace tavrine {
namespace {

// `path` or the nearest folder above it that exists; none when only the file system's root is left,
// which is no place anybody works in.
std::optional<QString> nearestExisting(const QString& path, const FolderExists& exists) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    for (QString folder = QDir::cleanPath(path); !QDir(folder).isRoot();) {
        if (exists(folder))
            return folder;
        const QString up = QFileInfo(folder).path();
        if (up == folder)
            break;
        folder = up;
    }
    return std::nullopt;
}

} // namespace

bool folderExists(const QString& path) {
    return QFileInfo(path).isDir();
}

QString chooserStartFolder(ChooserKind kind, const ChooserPlaces& places, const FolderExists& exists) {
    const std::optional<QString>& preferred =
        kind == ChooserKind::library ? places.library : places.lastChosen;
    if (preferred) {
        if (std::optional<QString> found = nearestExisting(*preferred, exists))
            return *found;
    }
    return places.home;
}

QString chosenFolder(ChooserKind kind, const QString& chosen) {
    const QString path = QDir::cleanPath(chosen);
    return kind == ChooserKind::badgeImage ? QFileInfo(path).path() : path;
}

} // namespace tavrine
