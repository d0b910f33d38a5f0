#pragma once

// What of a library folder counts as the library: the one rule for everything that walks the library
// (the import, the watch's fingerprint) and everything that writes into it (the entry writer), so that
// nothing is ever written where the import would not read it.
//
// - A name that begins with "." is hidden: it is passed over, with everything below it.
// - Below the library folder, symbolic links are never followed (a link can lead out of the library or
//   round in a circle); the library folder itself may be reached through one.

#include "core/Error.h"

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

namespace tavrine {

inline bool isHiddenLibraryName(std::string_view name) {
    return !name.empty() && name.front() == '.';
}

inline bool isHiddenLibraryName(QStringView name) {
    return name.startsWith(u'.');
}

// `name` inside `folder`, sized exactly: every entry keeps its path for as long as the library is held.
inline QString joinLibraryPath(const QString& folder, const QString& name) {
    const bool slash = !folder.endsWith(u'/');
    QString path;
    path.reserve(folder.size() + (slash ? 1 : 0) + name.size());
    path += folder;
    if (slash)
        path += u'/';
    path += name;
    return path;
}

// `folder` ending in "/": the start of every path inside it.
inline std::string folderPrefix(const std::string& folder) {
    return folder.ends_with('/') ? folder : folder + '/';
}

// The library folder is not there, is no folder, or cannot be read.
inline IoError missingLibraryFolder(const QString& root) {
    return IoError(u"The library folder "_qs + root + u" is missing or unreadable."_qs);
}

} // namespace tavrine
