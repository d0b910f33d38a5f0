/*
 * Builds the paths of the settings file, the database and the plugin root from the platform's
 * standard locations. The database path and the plugin root both start from dataFolder(), and each
 * handles its empty result differently.
 */
#include "model/AppPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace tavrine::paths {
namespace {

const QString applicationFolder = u"tavrine"_qs;

} // namespace

QString standardSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           applicationFolder + u"/tavrine.conf"_qs;
}

std::shared_ptr<QSettings> openStandardSettings() {
    return std::make_shared<QSettings>(standardSettingsPath(), QSettings::IniFormat);
}

QString dataFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without this check an empty base would give "/tavrine", a folder at the file system's root.
    if (base.isEmpty())
        return {};
    return base + u'/' + applicationFolder;
}

QString standardDatabasePath() {
    const QString folder = dataFolder();
    return folder.isEmpty() ? QString() : folder + u"/tavrine.sqlite"_qs;
}

QString defaultPluginRoot() {
    QString folder = dataFolder();
    if (folder.isEmpty())
        folder = QDir::tempPath() + u'/' + applicationFolder;
    return folder + u"/Plugins"_qs;
}

} // namespace tavrine::paths
