#pragma once

#include "core/text/Timestamp.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tavrine {

// The library fingerprint: a text that changes whenever a Markdown file of the library is added,
// removed, moved, modified or resized. One line per file (its path, ":", its modification time in
// seconds since 1970, ":", its size in bytes), the lines in code-point order joined by "|". Hidden files
// and folders and symbolic links are passed over; only regular files whose extension is "md" in any case
// count. Empty when the folder cannot be listed or holds no Markdown file.

// "1700000000.0", "1700000001.5": the shortest plain decimal that reads back to the same value, always
// with a decimal point.
QString fingerprintSeconds(double seconds);

// The key of a file's stamp (LibraryWalkOptions::stamps): a hash of its path in the file system's
// encoding, the same on every run.
std::uint64_t stampKey(std::string_view path);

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
    friend bool operator==(const LibraryWalk&, const LibraryWalk&) = default;
};

struct LibraryWalkOptions {
    // Called for every folder (its path in the file system's encoding and its device) before it is
    // listed, so that a watch set up there misses no change made after the listing.
    std::function<void(const std::string& folderPath, dev_t device)> beforeListing;
    // Checked before each folder; the walk stops early once it is set.
    const std::atomic<bool>* cancel = nullptr;
    // When set, a whole walk that ends puts here the stamp of each Markdown file it lines up: what no edit
    // leaves as it was, not even one that keeps the file's modification time and size (a restored backup, a
    // tool that sets the times back), namely its inode's change time and which inode it is. One record of
    // two 64-bit numbers per file, in increasing order of the first: the file's stampKey() and a hash of its
    // stamp. A walk of a few folders leaves it alone.
    QByteArray* stamps = nullptr;
};

// Walks the library folder (paths in the lines begin with `rootPath` as given) and computes its
// fingerprint. Safe to call from any thread.
LibraryWalk walkLibrary(const QString& rootPath, const LibraryWalkOptions& options = {});

// The fingerprint alone.
QString libraryFingerprint(const QString& rootPath);

// What a walk saw, kept so that a later walk of a few folders can be patched into it. Paths in the file
// system's encoding, beginning with the root as given.
struct LibrarySnapshot {
    std::string root;
    std::vector<std::string> lines;        // the fingerprint's lines, in byte order
    std::set<std::string> folders;         // listed; empty when the library folder could not be listed
    std::set<std::string> unlistedFolders; // below the library folder
};

// A folder to look at again: its own files, or (deep) everything below it too.
struct LibraryFolderRefresh {
    std::string path;
    bool deep = false;
    friend bool operator==(const LibraryFolderRefresh&, const LibraryFolderRefresh&) = default;
};

// Walks the whole library into `snapshot`.
LibraryWalk walkLibrary(const QString& rootPath, const LibraryWalkOptions& options,
                        LibrarySnapshot& snapshot);

// Walks only `folders` and patches what it finds into `snapshot`: the result is the whole walk's as long as
// nothing else changed since the snapshot was taken. A folder the snapshot did not list is walked deep; a
// snapshot without folders is walked whole. Cancelled, it leaves the snapshot as it was.
LibraryWalk rewalkFolders(LibrarySnapshot& snapshot, const std::vector<LibraryFolderRefresh>& folders,
                          const LibraryWalkOptions& options = {});

} // namespace tavrine
