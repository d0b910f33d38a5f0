#pragma once

#include "core/text/Timestamp.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tavrine {

// The library fingerprint: a text that changes whenever a Markdown file of the library is added,
// removed, moved, modified or resized. One line per file (its path, ":", its modification time in
// seconds since 1970, ":", its size in bytes), the lines in code-point order joined by "|". Hidden files
// and folders and symbolic links are passed over; only regular files whose extension is "md" in any case
// count. Empty when the folder cannot be listed or holds no Markdown file.

// "1700000000.0", "1700000001.5": the shortest plain decimal that reads back to the same value, always
// with a decimal point.
QString fingerprintSeconds(double seconds);

// Whether a file name ends in ".md", in any case.
bool isMarkdownFileName(std::string_view name);

// One file's line; the path as given.
QString fingerprintLine(const QString& path, Timestamp modifiedAt, std::int64_t size);

// The line of one file as the walk makes it; none when it is not a regular file.
std::optional<QString> fingerprintLineOf(const QString& path);

// The fingerprint with `line` (of the file at `path`) in its place, replacing the file's earlier line.
QString fingerprintWithLine(const QString& fingerprint, const QString& path, const QString& line);

struct LibraryWalk {
    QString fingerprint;
    std::int64_t folders = 0;         // folders listed, the library folder included
    std::int64_t unlistedFolders = 0; // folders below the library folder that could not be listed
    bool separatorInPath = false;     // a file's path holds "|", so the lines cannot be told apart again
    bool cancelled = false;           // the walk stopped early; its fingerprint means nothing
};

struct LibraryWalkOptions {
    // Called for every folder (its path in the file system's encoding and its device) before it is
    // listed, so that a watch set up there misses no change made after the listing.
    std::function<void(const std::string& folderPath, dev_t device)> beforeListing;
    // Checked before each folder; the walk stops early once it is set.
    const std::atomic<bool>* cancel = nullptr;
};

// Walks the library folder (paths in the lines begin with `rootPath` as given) and computes its
// fingerprint. Safe to call from any thread.
LibraryWalk walkLibrary(const QString& rootPath, const LibraryWalkOptions& options = {});

// The fingerprint alone.
QString libraryFingerprint(const QString& rootPath);

} // namespace tavrine
