#pragma once

#include <QSettings>
#include <QString>

#include <memory>

namespace tavrine::paths {

// Where the application keeps its state: its settings in $XDG_CONFIG_HOME/tavrine/tavrine.conf, its
// data (the metadata database and the plugin root) in $XDG_DATA_HOME/tavrine. Nothing here creates a
// folder.

QString standardSettingsPath();
// The application's settings file, as one INI-format QSettings.
std::shared_ptr<QSettings> openStandardSettings();

// $XDG_DATA_HOME/tavrine; empty when the system names no data folder.
QString dataFolder();
// dataFolder() + "/tavrine.sqlite".
QString standardDatabasePath();
// dataFolder() + "/Plugins", under the temporary folder when the system names no data folder.
QString defaultPluginRoot();

} // namespace tavrine::paths
