#include "model/library/LibraryFingerprint.h"

#include "core/text/Text.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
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

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

} // namespace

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

LibraryWalk walkLibrary(const QString& rootPath, const LibraryWalkOptions& options) {
    LibraryWalk walk;
    std::string root = QFile::encodeName(rootPath).toStdString();
    std::vector<std::string> lines;
    std::vector<std::string> pending{root};
    bool atRoot = true;
    while (!pending.empty()) {
        if (options.cancel && options.cancel->load(std::memory_order_relaxed)) {
            walk.cancelled = true;
            return walk;
        }
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        struct stat folderInfo {};
        if (::stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) {
            if (atRoot)
                return walk; // the library folder cannot be listed
            ++walk.unlistedFolders;
            continue;
        }
        if (options.beforeListing)
            options.beforeListing(folder, folderInfo.st_dev);
        std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(folder.c_str()));
        if (!directory) {
            if (atRoot)
                return walk;
            ++walk.unlistedFolders; // skipped, as single items are
            continue;
        }
        atRoot = false;
        ++walk.folders;
        const int folderDescriptor = ::dirfd(directory.get());
        const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
        while (const dirent* entry = ::readdir(directory.get())) {
            const char* name = entry->d_name;
            if (name[0] == '.')
                continue; // hidden, "." and ".."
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
                        walk.separatorInPath =
                            walk.separatorInPath || prefix.find('|') != std::string::npos ||
                            std::string_view(name, length).find('|') != std::string_view::npos;
                        std::string line = prefix;
                        line.append(name, length);
                        line += ':';
                        appendSeconds(line, modificationSeconds(info));
                        line += ':';
                        line += std::to_string(static_cast<long long>(info.st_size));
                        lines.push_back(std::move(line));
                    }
                    continue;
                } else {
                    continue;
                }
            }
            if (type == DT_DIR)
                pending.push_back(prefix + std::string(name, length));
        }
    }
    // Byte order of UTF-8 is code-point order.
    std::sort(lines.begin(), lines.end());
    std::string joined;
    std::size_t total = lines.size();
    for (const std::string& line : lines)
        total += line.size();
    joined.reserve(total);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += '|';
        joined += lines[i];
    }
    walk.fingerprint =
        QFile::decodeName(QByteArray::fromRawData(joined.data(), static_cast<qsizetype>(joined.size())));
    return walk;
}

QString libraryFingerprint(const QString& rootPath) {
    return walkLibrary(rootPath).fingerprint;
}

} // namespace tavrine
