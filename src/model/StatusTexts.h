#pragma once

#include <QString>

#include <cstdint>
#include <exception>

namespace tavrine::status {

// The texts of the model's one status line.

inline const QString noImportDirectory = u"No import directory selected"_qs;
// While the library is imported at start, when chosen and on a rescan the user asked for.
inline const QString importing = u"Importing the library\u2026"_qs;
inline const QString shortcutNotSet = u"Not set"_qs;
inline const QString indexCleared = u"Index cleared"_qs;
inline const QString indexClearedRescanToReimport = u"Index cleared \u2014 rescan to re-import"_qs;

// "Indexed 1 item", "Indexed 240 items".
QString indexed(std::int64_t items);
// "Indexed 12 items with 1 issue"; without issues, as indexed(items).
QString indexed(std::int64_t items, std::int64_t issues);
// "Created " + name.
QString created(const QString& name);

QString searchFailed(const QString& description);
QString importFailed(const QString& description);
QString couldNotSaveDirectoryPermission(const QString& description);
QString couldNotClearIndex(const QString& description);
QString couldNotChangeLaunchAtLogin(const QString& description);

// The sentence an error shows the user: its description, or its message.
QString describe(const std::exception& error);

// Start-up could not open the application's data: what the process says before it stops.
QString unableToStart(const QString& description);

} // namespace tavrine::status
