#pragma once

// Where a chooser opens: where the user is, never the program's working directory. The library chooser
// opens in the current library, the others in the folder last chosen with them; a folder that has gone
// gives way to the nearest one above it that is still there, and without any the chooser opens in the
// home folder.

#include <QString>

#include <functional>
#include <optional>

namespace tavrine {

enum class ChooserKind { library, badgeImage, pluginPackage };

struct ChooserPlaces {
    std::optional<QString> library;    // the current library folder
    std::optional<QString> lastChosen; // the folder last chosen with this chooser in this run
    QString home;

    friend bool operator==(const ChooserPlaces&, const ChooserPlaces&) = default;
};

// Whether a path names an existing folder; the file system's answer outside tests.
using FolderExists = std::function<bool(const QString& path)>;
bool folderExists(const QString& path);

QString chooserStartFolder(ChooserKind kind, const ChooserPlaces& places,
                           const FolderExists& exists = folderExists);

// The folder a choice leaves the next chooser of its kind in: a chosen folder itself, a chosen file's
// folder.
QString chosenFolder(ChooserKind kind, const QString& chosen);

} // namespace tavrine
