#include "core/library/MarkdownImporter.h"

#include "core/library/EntryTextPool.h"
#include "core/library/LibraryFolder.h"
#include "core/text/TextSlabs.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <sched.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace tavrine {

namespace importWalkTesting {
// When set, called with each folder of the library right after it was listed and with each file
// right before it is read, so that tests can change the folder at a chosen moment. Never set by
// the application.
std::function<void(const QString& path)> touch;
} // namespace importWalkTesting

namespace {

struct FolderEntry {
    QByteArray name;
    bool isFolder = false;
};

struct DirectoryCloser {
    DIR* dir;
    ~DirectoryCloser() { ::closedir(dir); }
};

bool isMarkdownName(const QByteArray& name) {
    const qsizetype n = name.size();
    return n > 3 && name[n - 3] == '.' && (name[n - 2] == 'm' || name[n - 2] == 'M') &&
           (name[n - 1] == 'd' || name[n - 1] == 'D');
}

QString describe(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

IoError unreadableFolder(const QString& folder, int error) {
    return IoError(u"Could not read the folder "_qs + folder + u" of the library: "_qs + describe(error) +
                   u"."_qs);
}

// The library folder as the file system knows it, whatever path leads there.
struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

std::optional<FolderIdentity> folderIdentity(const QString& folder) {
    struct stat info {};
    if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &info) != 0 ||
        !S_ISDIR(info.st_mode))
        return std::nullopt;
    return FolderIdentity{info.st_dev, info.st_ino};
}

FolderIdentity libraryIdentity(const QString& root) {
    const std::optional<FolderIdentity> identity = folderIdentity(root);
    if (!identity)
        throw missingLibraryFolder(root);
    return *identity;
}

// 0 when the folder can be opened and read, otherwise the error.
int listingError(const QString& folder) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return errno;
    const DirectoryCloser closer{dir};
    errno = 0;
    return ::readdir(dir) ? 0 : errno;
}

// The walk and the reads go through the library's path. When the folder there is no longer the one
// the walk began in (moved, removed, replaced) or cannot be listed any more, what was read is not the
// library, and storing it would look like a library emptied of whatever was missed.
void requireSameLibrary(const QString& root, const FolderIdentity& start) {
    if (folderIdentity(root) != start || listingError(root) != 0)
        throw IoError(u"The library folder "_qs + root +
                      u" was moved, removed or made unreadable during the import."_qs);
}

// A file that could not be read is an ordinary deletion only while its folder can still be listed;
// a folder that went away or became unreadable while its files were read fails the import, as it
// would have had it happened before the walk listed it.
void requireListableFolders(const std::vector<QString>& rejectedFiles) {
    QString checked;
    for (const QString& file : rejectedFiles) {
        const QString folder = file.left(std::max<qsizetype>(file.lastIndexOf(u'/'), 1));
        if (folder == checked)
            continue; // a folder's files mostly come together
        if (const int error = listingError(folder))
            throw unreadableFolder(folder, error);
        checked = folder;
    }
}

// The visible folders and Markdown files of one folder, in the order the file system lists them.
// Hidden items and symbolic links are passed over (LibraryFolder.h). Returns 0, or the error that kept
// the folder from being listed. The kinds come from the listing itself, so no file is stat'ed here
// unless the file system leaves the kind unknown.
int listFolder(const QString& folder, std::vector<FolderEntry>& entries) {
    entries.clear();
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return errno;
    DirectoryCloser closer{dir};
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry)
            return errno;
        if (isHiddenLibraryName(entry->d_name))
            continue;
        QByteArray name(entry->d_name);
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info {};
            if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT)
                    continue; // removed while listing
                throw IoError(u"Could not read "_qs + joinLibraryPath(folder, QFile::decodeName(name)) +
                              u": "_qs + describe(errno) + u"."_qs);
            }
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR)
            entries.push_back({std::move(name), true});
        else if (type == DT_REG && isMarkdownName(name))
            entries.push_back({std::move(name), false});
    }
}

} // namespace

MarkdownImporter::MarkdownImporter(MarkdownParser parser, std::shared_ptr<ImportDestination> store)
    : parser_(parser)
    , store_(std::move(store)) {}

std::vector<QString> MarkdownImporter::scanMarkdownFiles(const QString& rootPath) const {
    // A missing or unreadable library, or one that is only partly read, must not look like a library
    // without those entries: that would wipe them from the index along with their copy counters.
    const QString root = QDir::cleanPath(rootPath);
    const FolderIdentity libraryFolder = libraryIdentity(root);

    // Depth first, each folder in listing order, descending where a subfolder is met; only one
    // folder is open at a time.
    struct Frame {
        QString path;
        std::vector<FolderEntry> entries;
        std::size_t next = 0;
    };
    std::vector<Frame> stack(1);
    stack.back().path = root;
    if (listFolder(root, stack.back().entries) != 0)
        throw missingLibraryFolder(root);
    if (importWalkTesting::touch)
        importWalkTesting::touch(root);

    std::vector<QString> files;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.entries.size()) {
            stack.pop_back();
            continue;
        }
        const FolderEntry& entry = frame.entries[frame.next++];
        QString path = joinLibraryPath(frame.path, QFile::decodeName(entry.name));
        if (!entry.isFolder) {
            files.push_back(std::move(path));
            continue;
        }
        Frame child;
        child.path = std::move(path);
        if (const int error = listFolder(child.path, child.entries))
            throw unreadableFolder(child.path, error);
        if (importWalkTesting::touch)
            importWalkTesting::touch(child.path);
        stack.push_back(std::move(child));
    }
    requireSameLibrary(root, libraryFolder);

    constexpr std::size_t pathsPerSortThread = 4096; // below this a thread costs more than it saves
    sortPaths(files,
              std::clamp<std::size_t>(files.size() / pathsPerSortThread, 1, parseThreadCount(files.size())));
    return files;
}

void MarkdownImporter::sortPaths(std::vector<QString>& paths, std::size_t threads) {
    // Comparing the paths directly beats building sort keys: they share long prefixes. Each thread
    // has its own collator.
    const auto sortRange = [&paths](std::size_t begin, std::size_t middle, std::size_t end) {
        QCollator collator{QLocale()};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        const auto less = [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; };
        const auto first = paths.begin() + std::ptrdiff_t(begin);
        if (middle == begin)
            std::stable_sort(first, paths.begin() + std::ptrdiff_t(end), less);
        else
            std::inplace_merge(first, paths.begin() + std::ptrdiff_t(middle),
                               paths.begin() + std::ptrdiff_t(end), less);
    };
    // A large library has many paths and each comparison is a collation, so runs are sorted on
    // several threads and neighbouring runs merged in order, which keeps the sort stable.
    threads = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(1, paths.size()));
    std::vector<std::size_t> bounds;
    for (std::size_t t = 0; t <= threads; ++t)
        bounds.push_back(paths.size() * t / threads);
    {
        std::vector<std::jthread> sorters;
        for (std::size_t t = 1; t < threads; ++t)
            sorters.emplace_back(sortRange, bounds[t], bounds[t], bounds[t + 1]);
        sortRange(bounds[0], bounds[0], bounds[1]);
    }
    while (bounds.size() > 2) {
        std::vector<std::size_t> merged;
        std::vector<std::jthread> mergers;
        for (std::size_t r = 0; r + 1 < bounds.size(); r += 2) {
            merged.push_back(bounds[r]);
            if (r + 2 < bounds.size())
                mergers.emplace_back(sortRange, bounds[r], bounds[r + 1], bounds[r + 2]);
        }
        merged.push_back(bounds.back());
        bounds = std::move(merged);
    }
}

std::size_t MarkdownImporter::parseThreadCount(std::size_t fileCount) {
    // The CPUs this process may use (taskset, container limits), not all the machine has: more
    // threads than those only take turns.
    cpu_set_t usable;
    CPU_ZERO(&usable);
    const int cpus = ::sched_getaffinity(0, sizeof usable, &usable) == 0
                         ? CPU_COUNT(&usable)
                         : static_cast<int>(std::thread::hardware_concurrency());
    constexpr std::size_t filesPerThread = 64; // below this a thread costs more than it saves
    return std::clamp<std::size_t>(fileCount / filesPerThread, 1,
                                   static_cast<std::size_t>(std::max(1, cpus)));
}

MarkdownImporter::ParsedLibrary MarkdownImporter::parseDirectory(const QString& rootPath) const {
    const QString root = QDir::cleanPath(rootPath);
    const FolderIdentity libraryFolder = libraryIdentity(root);
    const std::vector<QString> files = scanMarkdownFiles(root);

    // Reading and parsing dominate a rescan and each file stands alone, so files are parsed on
    // every core; results land in file order, so the outcome is the same as one pass.
    // Each file's entry is parsed into its slot of the vector that is returned, which is then
    // closed up over the rejected files: the entries are never held twice.
    std::vector<TavrineItem> parsed(files.size());
    std::vector<QString> problems(files.size());
    std::vector<unsigned char> rejected(files.size(), 0);
    std::atomic<std::size_t> next = 0;
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto work = [&] {
        // The entries' texts together, apart from the parser's scratch: they go as one when the next
        // import replaces them.
        const text::TextSlabs::Scope together;
        try {
            for (std::size_t i = next++; i < files.size(); i = next++) {
                if (importWalkTesting::touch)
                    importWalkTesting::touch(files[i]);
                try {
                    parsed[i] = parser_.parse(files[i], root);
                } catch (const Error& error) {
                    problems[i] = error.description();
                    rejected[i] = 1;
                }
            }
        } catch (...) {
            const std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
            next = files.size();
        }
    };
    const std::size_t threadCount = parseThreadCount(files.size());
    {
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < threadCount; ++t)
            helpers.emplace_back(work);
        work();
    }
    if (failure)
        std::rethrow_exception(failure);
    // Files deleted one by one become issues; a library that went away while its files were read does not.
    requireSameLibrary(root, libraryFolder);
    std::vector<QString> rejectedFiles;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (rejected[i])
            rejectedFiles.push_back(files[i]);
    requireListableFolders(rejectedFiles);

    ParsedLibrary library;
    const text::TextSlabs::Scope together; // the paths joined below
    EntryTextPool repeated;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (rejected[i]) {
            library.issues.push_back({files[i], std::move(problems[i])});
            continue;
        }
        repeated.share(parsed[i]);
        if (kept != i)
            parsed[kept] = std::move(parsed[i]);
        ++kept;
    }
    parsed.resize(kept);
    library.entries = std::move(parsed);
    return library;
}

ImportSummary MarkdownImporter::importDirectory(const QString& rootPath) {
    if (!store_)
        throw std::logic_error("MarkdownImporter has no search engine to import into");
    ParsedLibrary library = parseDirectory(rootPath);
    const auto imported = static_cast<std::int64_t>(library.entries.size());
    store_->replaceAll(std::move(library.entries));
    return {imported, std::move(library.issues)};
}

} // namespace tavrine
