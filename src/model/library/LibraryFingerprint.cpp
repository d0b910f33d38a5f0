#include "model/library/LibraryFingerprint.h"

#include "core/library/LibraryFolder.h"
#include "core/text/Text.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <numeric>
#include <sys/stat.h>
#include <vector>

namespace tavrine {
namespace {

void appendSeconds(std::string& out, double seconds) {
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    if (error != std::errc()) {
        out += "0.0";
        return;
    }
    out.append(buffer, end);
    if (std::find(buffer, end, '.') == end)
        out += ".0";
}

double modificationSeconds(const struct stat& info) {
    return static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
}

// Spreads a number's bits over all 64 (splitmix64's finalizer).
std::uint64_t mixed(std::uint64_t value) {
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9u;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebu;
    return value ^ (value >> 31);
}

// A file's stamp: its inode's change time in nanoseconds, its device and its inode, as one number.
std::uint64_t stampOf(const struct stat& info) {
    const std::int64_t changedAt =
        static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    return mixed(
        mixed(mixed(static_cast<std::uint64_t>(changedAt)) ^ static_cast<std::uint64_t>(info.st_dev)) ^
        static_cast<std::uint64_t>(info.st_ino));
}

// The path of a line "<path>:<time>:<size>" (times and sizes hold no ":").
std::string_view pathOfLine(std::string_view line) {
    return line.substr(0, line.rfind(':', line.rfind(':') - 1));
}

// The stamps of the files whose lines these are (in the same order), as a list in the order of their keys,
// so that two lists compare in one pass.
QByteArray stampList(const std::vector<std::string>& lines, const std::vector<std::uint64_t>& stamps) {
    std::vector<std::array<std::uint64_t, 2>> records(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        records[i] = {stampKey(pathOfLine(lines[i])), stamps[i]};
    std::sort(records.begin(), records.end());
    return QByteArray(reinterpret_cast<const char*>(records.data()),
                      static_cast<qsizetype>(records.size() * sizeof records[0]));
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

} // namespace

std::uint64_t stampKey(std::string_view path) {
    // FNV-1a, then mixed: the same on every run, as stored stamps are compared with a later walk's.
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : path)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    return mixed(hash);
}

bool isMarkdownFileName(std::string_view name) {
    const std::size_t length = name.size();
    return length >= 3 && name[length - 3] == '.' && (name[length - 2] | 0x20) == 'm' &&
           (name[length - 1] | 0x20) == 'd';
}

QString fingerprintSeconds(double seconds) {
    std::string text;
    appendSeconds(text, seconds);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString fingerprintLine(const QString& path, Timestamp modifiedAt, std::int64_t size) {
    return path + u':' + fingerprintSeconds(modifiedAt) + u':' + QString::number(size);
}

std::optional<QString> fingerprintLineOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return fingerprintLine(path, modificationSeconds(info), static_cast<std::int64_t>(info.st_size));
}

QString fingerprintWithLine(const QString& fingerprint, const QString& path, const QString& line) {
    QStringList lines = fingerprint.isEmpty() ? QStringList() : fingerprint.split(u'|');
    const QString prefix = path + u':';
    lines.removeIf([&](const QString& kept) {
        // The path is followed by the time and the size, which hold no ":".
        return kept.startsWith(prefix) && kept.count(u':') == path.count(u':') + 2;
    });
    const auto place =
        std::lower_bound(lines.begin(), lines.end(), line,
                         [](const QString& a, const QString& b) { return text::codePointLess(a, b); });
    lines.insert(place, line);
    return lines.join(u'|');
}

namespace {

// What one walk found, before it goes into a snapshot.
struct Listing {
    std::vector<std::string> lines;
    std::vector<std::uint64_t>* stamps = nullptr; // one for each line, when wanted
    std::vector<std::string> folders;
    std::vector<std::string> unlistedFolders;
    bool rootMissing = false; // the library folder itself could not be listed
    bool cancelled = false;
};

// The first string after every one that begins with `prefix` (which ends in "/").
std::string pastPrefix(std::string prefix) {
    prefix.back() = '/' + 1;
    return prefix;
}

// Lists `start`, and when `deep` every folder below it. A start that is not the library folder and is
// gone (or no folder) is simply not there, as its parent's listing would not show it.
void listFolders(const std::string& start, bool deep, bool isRoot, const LibraryWalkOptions& options,
                 Listing& into) {
    std::vector<std::string> pending{start};
    bool atStart = true;
    while (!pending.empty()) {
        if (options.cancel && options.cancel->load(std::memory_order_relaxed)) {
            into.cancelled = true;
            return;
        }
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        struct stat folderInfo {};
        const int found =
            atStart && !isRoot ? ::lstat(folder.c_str(), &folderInfo) : ::stat(folder.c_str(), &folderInfo);
        if (found != 0 || !S_ISDIR(folderInfo.st_mode)) {
            if (atStart) {
                into.rootMissing = isRoot;
                return;
            }
            into.unlistedFolders.push_back(folder);
            continue;
        }
        if (options.beforeListing)
            options.beforeListing(folder, folderInfo.st_dev);
        std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(folder.c_str()));
        if (!directory) {
            if (atStart && isRoot) {
                into.rootMissing = true;
                return;
            }
            atStart = false;
            into.unlistedFolders.push_back(folder); // skipped, as single items are
            continue;
        }
        atStart = false;
        into.folders.push_back(folder);
        const int folderDescriptor = ::dirfd(directory.get());
        const std::string prefix = folderPrefix(folder);
        while (const dirent* entry = ::readdir(directory.get())) {
            const char* name = entry->d_name;
            if (isHiddenLibraryName(name))
                continue; // "." and ".." too
            const std::size_t length = std::strlen(name);
            unsigned char type = entry->d_type;
            const bool markdown = isMarkdownFileName(std::string_view(name, length));
            if (type == DT_UNKNOWN || (type == DT_REG && markdown)) {
                struct stat info {};
                if (::fstatat(folderDescriptor, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                if (S_ISDIR(info.st_mode)) {
                    type = DT_DIR;
                } else if (S_ISREG(info.st_mode)) {
                    if (markdown) {
                        std::string line = prefix;
                        line.append(name, length);
                        line += ':';
                        appendSeconds(line, modificationSeconds(info));
                        line += ':';
                        line += std::to_string(static_cast<long long>(info.st_size));
                        if (into.stamps)
                            into.stamps->push_back(stampOf(info));
                        into.lines.push_back(std::move(line));
                    }
                    continue;
                } else {
                    continue;
                }
            }
            if (type == DT_DIR && deep)
                pending.push_back(prefix + std::string(name, length));
        }
    }
}

LibraryWalk walkOf(const LibrarySnapshot& snapshot) {
    LibraryWalk walk;
    walk.folders = static_cast<std::int64_t>(snapshot.folders.size());
    walk.unlistedFolders = static_cast<std::int64_t>(snapshot.unlistedFolders.size());
    std::size_t total = snapshot.lines.size();
    for (const std::string& line : snapshot.lines) {
        total += line.size();
        // Times and sizes hold no "|".
        walk.separatorInPath = walk.separatorInPath || line.find('|') != std::string::npos;
    }
    std::string joined;
    joined.reserve(total);
    for (std::size_t i = 0; i < snapshot.lines.size(); ++i) {
        if (i > 0)
            joined += '|';
        joined += snapshot.lines[i];
    }
    walk.fingerprint =
        QFile::decodeName(QByteArray::fromRawData(joined.data(), static_cast<qsizetype>(joined.size())));
    return walk;
}

// Removes what the snapshot holds of `folder`: its own files, or with `deep` everything below it.
void forget(LibrarySnapshot& snapshot, const std::string& folder, bool deep) {
    const std::string prefix = folderPrefix(folder);
    const std::string past = pastPrefix(prefix);
    auto& lines = snapshot.lines;
    const auto first = std::lower_bound(lines.begin(), lines.end(), prefix);
    const auto last = std::lower_bound(first, lines.end(), past);
    // Below the folder, a line of its own file has no further "/" (times and sizes hold none).
    const auto kept = deep ? first : std::remove_if(first, last, [&](const std::string& line) {
        return line.find('/', prefix.size()) == std::string::npos;
    });
    lines.erase(kept, last);
    for (std::set<std::string>* folders : {&snapshot.folders, &snapshot.unlistedFolders}) {
        folders->erase(folder);
        if (deep)
            folders->erase(folders->lower_bound(prefix), folders->lower_bound(past));
    }
}

} // namespace

LibraryWalk walkLibrary(const QString& rootPath, const LibraryWalkOptions& options,
                        LibrarySnapshot& snapshot) {
    snapshot = LibrarySnapshot{QFile::encodeName(rootPath).toStdString(), {}, {}, {}};
    Listing listing;
    std::vector<std::uint64_t> stamps;
    listing.stamps = options.stamps ? &stamps : nullptr;
    listFolders(snapshot.root, true, true, options, listing);
    if (listing.cancelled) {
        LibraryWalk cancelled;
        cancelled.cancelled = true;
        return cancelled;
    }
    if (listing.rootMissing)
        return {};

    if (options.stamps)
        *options.stamps = stampList(listing.lines, stamps);
    // Byte order of UTF-8 is code-point order.
    std::sort(listing.lines.begin(), listing.lines.end());
    snapshot.lines = std::move(listing.lines);
    snapshot.folders.insert(listing.folders.begin(), listing.folders.end());
    snapshot.unlistedFolders.insert(listing.unlistedFolders.begin(), listing.unlistedFolders.end());
    return walkOf(snapshot);
}

LibraryWalk walkLibrary(const QString& rootPath, const LibraryWalkOptions& options) {
    LibrarySnapshot snapshot;
    return walkLibrary(rootPath, options, snapshot);
}

LibraryWalk rewalkFolders(LibrarySnapshot& snapshot, const std::vector<LibraryFolderRefresh>& folders,
                          const LibraryWalkOptions& options) {
    const QString rootPath = QFile::decodeName(QByteArray::fromStdString(snapshot.root));
    if (snapshot.folders.empty())
        return walkLibrary(rootPath, options, snapshot);
    // Deep folders first and shallowest first, so that a folder inside one already taken is skipped; a
    // folder the snapshot did not list has nothing known below it and goes deep.
    std::vector<LibraryFolderRefresh> wanted;
    for (LibraryFolderRefresh refresh : folders) {
        refresh.deep = refresh.deep || !snapshot.folders.contains(refresh.path);
        wanted.push_back(std::move(refresh));
    }
    std::sort(wanted.begin(), wanted.end(), [](const LibraryFolderRefresh& a, const LibraryFolderRefresh& b) {
        if (a.deep != b.deep)
            return a.deep;
        if (a.path.size() != b.path.size())
            return a.path.size() < b.path.size();
        return a.path < b.path;
    });
    std::vector<LibraryFolderRefresh> taken;
    for (LibraryFolderRefresh& refresh : wanted) {
        const bool covered = std::any_of(taken.begin(), taken.end(), [&](const LibraryFolderRefresh& other) {
            return other.path == refresh.path ||
                   (other.deep && refresh.path.starts_with(folderPrefix(other.path)));
        });
        if (covered)
            continue;
        if (refresh.path == snapshot.root && refresh.deep)
            return walkLibrary(rootPath, options, snapshot);
        taken.push_back(std::move(refresh));
    }
    // Listed before anything is patched, so that a cancelled walk leaves the snapshot as it was.
    Listing listing;
    for (const LibraryFolderRefresh& refresh : taken) {
        listFolders(refresh.path, refresh.deep, refresh.path == snapshot.root, options, listing);
        if (listing.cancelled) {
            LibraryWalk cancelled;
            cancelled.cancelled = true;
            return cancelled;
        }
        if (listing.rootMissing) {
            snapshot = LibrarySnapshot{snapshot.root, {}, {}, {}};
            return {};
        }
    }
    for (const LibraryFolderRefresh& refresh : taken)
        forget(snapshot, refresh.path, refresh.deep);
    std::sort(listing.lines.begin(), listing.lines.end());
    const auto middle = static_cast<std::ptrdiff_t>(snapshot.lines.size());
    snapshot.lines.insert(snapshot.lines.end(), std::make_move_iterator(listing.lines.begin()),
                          std::make_move_iterator(listing.lines.end()));
    std::inplace_merge(snapshot.lines.begin(), snapshot.lines.begin() + middle, snapshot.lines.end());
    snapshot.folders.insert(listing.folders.begin(), listing.folders.end());
    snapshot.unlistedFolders.insert(listing.unlistedFolders.begin(), listing.unlistedFolders.end());
    return walkOf(snapshot);
}

QString libraryFingerprint(const QString& rootPath) {
    return walkLibrary(rootPath).fingerprint;
}

} // namespace tavrine
