/*
 * Checks a plugin folder against the package rules and reduces its contents to one digest.
 * loadAndValidate resolves the folder, reads the manifest into a bounded buffer, hands the decoded
 * result to validate, and then walks the tree for links and total size. contentHash walks the tree
 * too, but collects the regular files, sorts them and feeds them to SHA-256. Both go through
 * walkPackage, so the item and depth limits hold for either. contentHash checks neither the
 * manifest nor the total size; the registry calls loadAndValidate before it.
 */
#include "core/plugins/PluginPackageValidator.h"

#include "core/plugins/JsonDecodingError.h"
#include "core/plugins/PackageFolder.h"
#include "core/plugins/PluginAutomationSchedule.h"
#include "core/plugins/PluginSystemError.h"
#include "core/plugins/Sha256.h"
#include "core/text/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace tavrine {

// The limits the manifestTooLarge, packageTooLarge, packageHasTooManyFiles and packageTooDeep messages
// name.
static_assert(PluginPackageValidator::maximumManifestBytes == 256 * 1024);
// 25 * 1024 * 1024 is 26,214,400, the number the header spells out; changing one side alone stops
// the build.
static_assert(PluginPackageValidator::maximumPackageBytes == 25 * 1024 * 1024);
static_assert(PluginPackageValidator::maximumPackageItems == 10000);
static_assert(PluginPackageValidator::maximumFolderDepth == 32);

namespace {

using package::Descriptor;

// The one answer to any failure of the walk. It carries no errno, unlike readFailed, which names
// the file and the cause.
[[noreturn]] void folderUnreadable() {
    throw PluginSystemError::invalidManifest(u"The plugin folder could not be read."_qs);
}

// The error comes in as a value because building the message may itself change errno; callers pass
// errno straight after the failed call.
[[noreturn]] void readFailed(const QString& path, int error) {
    throw IoError(u"Could not read "_qs + path + u": "_qs + QString::fromLocal8Bit(std::strerror(error)));
}

// One item of a package as the walk finds it, never following a link.
struct PackageItem {
    // "/sub/file": the path below the package root, beginning with a slash, as bytes and as text.
    QByteArray relativePath;
    // The text form serves messages and sorting, while the bytes are what is opened and hashed.
    QString relativeText;
    QString name;
    // Only the S_IFMT bits of the mode, so that it compares directly with S_IFREG, S_IFDIR and
    // S_IFLNK.
    mode_t type;
    // The size at the time of the walk. It counts towards the package limit; hashing takes a fresh
    // size from the opened file instead.
    qint64 size;
};

// Stateless makes a sequence cut off at the end of the bytes an error: a lone byte C3 gives
// nullopt instead of waiting for more input.
std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    // The decoder runs when its result is converted to QString above, so hasError has its answer
    // only from here on.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Visits every item below the folder `dirfd`, each folder before its contents and the names of a
// folder in byte order. Any item that cannot be listed, examined or entered, and any name that is
// not UTF-8 (Linux allows such names; the package format cannot name them), fails the walk. So does a
// package over the item or depth limit, as soon as the walk reaches the item or folder too many: a
// package far over them is not walked whole.
void walkFolder(int dirfd, const QByteArray& relative, const QString& relativeText, int depth, qint64& items,
                const std::function<void(const PackageItem&)>& visit) {
    const std::optional<std::vector<QByteArray>> names = package::folderNames(dirfd);
    if (!names)
        folderUnreadable();
    for (const QByteArray& name : *names) {
        // The counter is passed by reference through the whole recursion, so it bounds the package
        // and not one folder. Item 10,000 passes, item 10,001 throws.
        if (++items > PluginPackageValidator::maximumPackageItems)
            throw PluginSystemError::packageHasTooManyFiles();
        const std::optional<QString> nameText = strictUtf8(name);
        if (!nameText)
            folderUnreadable();
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW describes the link itself, so a link reaches the visitor as S_IFLNK
        // and is not entered below, even when it points to a folder.
        if (::fstatat(dirfd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            folderUnreadable();
        const PackageItem item{relative + '/' + name, relativeText + u'/' + *nameText, *nameText,
                               static_cast<mode_t>(info.st_mode & S_IFMT), static_cast<qint64>(info.st_size)};
        // `depth` belongs to the folder being listed, with the root at 0. A folder found at depth
        // 31 lies at 32 and passes; one found inside that would lie at 33 and throws before it is
        // opened.
        if (item.type == S_IFDIR && depth + 1 > PluginPackageValidator::maximumFolderDepth)
            throw PluginSystemError::packageTooDeep();
        visit(item);
        if (item.type == S_IFDIR) {
            // The subfolder is opened by its name relative to dirfd, not by its whole path, so a
            // rename higher up does not lead the walk elsewhere. Its descriptor stays open until
            // the recursion below returns.
            const Descriptor sub(package::openFolder(dirfd, name));
            if (!sub.isOpen())
                folderUnreadable();
            walkFolder(sub.get(), item.relativePath, item.relativeText, depth + 1, items, visit);
        }
    }
}

// Starts the recursion with empty paths, which is why each relative path begins with a slash. The
// root itself is neither counted nor visited. Both callers pass a path that packageRoot has
// already resolved. An exception from the visitor ends the walk.
void walkPackage(const QString& root, const std::function<void(const PackageItem&)>& visit) {
    const Descriptor rootFolder(
        ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!rootFolder.isOpen())
        folderUnreadable();
    qint64 items = 0;
    walkFolder(rootFolder.get(), QByteArray(), QString(), 0, items, visit);
}

// Opens a file below `rootfd` for reading without following any symbolic link on the way and
// without waiting on a FIFO; the caller checks that it is a regular file.
int openBeneath(int rootfd, const QByteArray& relativePath) {
    // "/sub/a" becomes "sub/a". RESOLVE_BENEATH refuses an absolute path, and plain openat would
    // ignore rootfd for one.
    const QByteArray path = relativePath.startsWith('/') ? relativePath.sliced(1) : relativePath;
    open_how how{};
    how.flags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
    // O_NOFOLLOW covers only the last component; RESOLVE_NO_SYMLINKS covers the folders on the way
    // too, and RESOLVE_BENEATH keeps the lookup from climbing above rootfd.
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
    const long fd = ::syscall(SYS_openat2, rootfd, path.constData(), &how, sizeof how);
    // Only a kernel without the call leads to the fallback. Any other failure, such as ELOOP for a
    // link on the way, goes back as -1 with errno intact for the caller.
    if (fd >= 0 || errno != ENOSYS)
        return static_cast<int>(fd);
    // Kernels before 5.6: only the last component is protected.
    return ::openat(rootfd, path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
}

// Eight bytes, most significant first, so the digest is the same on machines of either byte order.
// The length in front of each path and content marks where it ends; without it "ab" followed by
// "c" would hash like "a" followed by "bc".
void feedLength(Sha256& hash, quint64 length) {
    const quint64 bigEndian = qToBigEndian(length);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&bigEndian), sizeof bigEndian));
}

// Feeds the file's length and exactly that many bytes; a file that changes size meanwhile fails.
void feedFile(Sha256& hash, int rootfd, const QString& root, const PackageItem& file, QByteArray& buffer) {
    const QString path = root + file.relativeText;
    const Descriptor fd(openBeneath(rootfd, file.relativePath));
    if (!fd.isOpen())
        readFailed(path, errno);
    // The file may have been replaced since the walk, so its type and size are taken again from
    // the descriptor that will be read.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        readFailed(path, errno);
    if (!S_ISREG(info.st_mode))
        throw IoError(path + u" changed while the plugin package was being read."_qs);
    const auto size = static_cast<quint64>(info.st_size);
    // The order is path length, path, content length, content; "/main.sh" goes in as length 8 and
    // its eight bytes. Any change to this order changes the hash of each package with a file in
    // it, and refreshIntegrity would then take installed plugins for altered ones.
    feedLength(hash, static_cast<quint64>(file.relativePath.size()));
    hash.addData(file.relativePath);
    feedLength(hash, size);
    quint64 remaining = size;
    // Asking for one byte more than remains tells the end of the file without another read.
    while (true) {
        // With a buffer of 1,048,576 bytes, a file of 1,500,000 is first asked for 1,048,576,
        // leaving 451,424; the next read asks for 451,425, gets 451,424 and so has met the end. An
        // empty file is asked for one byte and gets none.
        const qsizetype want =
            static_cast<qsizetype>(std::min<quint64>(remaining + 1, quint64(buffer.size())));
        const ssize_t got = ::read(fd.get(), buffer.data(), static_cast<size_t>(want));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            readFailed(path, errno);
        }
        // More than what remained means the file has grown since fstat. The test comes before the
        // bytes are hashed, and before the unsigned subtraction below could wrap.
        if (static_cast<quint64>(got) > remaining)
            throw IoError(path + u" changed while the plugin package was being read."_qs);
        hash.addData(QByteArrayView(buffer.constData(), got));
        remaining -= static_cast<quint64>(got);
        // A short read is taken as the end of the file. If bytes are still outstanding then, the
        // file has shrunk, and the length already fed to the hash no longer fits.
        if (got < want) {
            if (remaining != 0)
                throw IoError(path + u" changed while the plugin package was being read."_qs);
            return;
        }
    }
}

// Plain comparisons instead of QChar's letter and digit tests, which would also admit characters
// outside ASCII.
bool isIdentifierCharacter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
}

// "a1" and "my.tool-2" pass; "a", "A1", ".a1" and "a/b" do not. The registry uses the plugin's id
// as a folder name, so the ban on slashes keeps it a single path component, and the ban on a
// leading dot keeps it apart from "..", and from the registry's staging folders. value[0] is
// reached only once the length is known to be at least 2.
void validateIdentifier(const QString& value, const QString& label) {
    const bool valid = value.size() >= 2 && value.size() <= 100 && value == value.toLower() &&
                       std::all_of(value.begin(), value.end(), isIdentifierCharacter) && value[0] != u'.' &&
                       value[0] != u'_' && value[0] != u'-';
    if (!valid)
        throw PluginSystemError::invalidIdentifier(label + u" \u201C"_qs + value + u"\u201D"_qs);
}

[[noreturn]] void refuse(const QString& message) {
    throw PluginSystemError::invalidManifest(message);
}

// An empty default stands for none and passes for each kind. A string setting has no further rule.
void validateSetting(const PluginSettingDefinition& setting) {
    switch (setting.kind) {
    case PluginSettingKind::choice: {
        if (setting.choices.isEmpty())
            refuse(u"Choice setting "_qs + setting.key + u" needs at least one option."_qs);
        if (!setting.defaultValue.isEmpty() && !setting.choices.contains(setting.defaultValue))
            refuse(u"The default for "_qs + setting.key + u" must be one of its choices."_qs);
        // The set merges equal values: "a", "b", "a" makes a set of 2 against a list of 3.
        if (QSet<QString>(setting.choices.begin(), setting.choices.end()).size() != setting.choices.size())
            refuse(u"Choice values for "_qs + setting.key + u" must be unique."_qs);
        break;
    }
    case PluginSettingKind::boolean: {
        // Only the comparison ignores case: "TRUE" passes, and the manifest keeps it as written.
        const QString lower = setting.defaultValue.toLower();
        if (!setting.defaultValue.isEmpty() && lower != u"true"_qs && lower != u"false"_qs)
            refuse(u"The default for "_qs + setting.key + u" must be true or false."_qs);
        break;
    }
    case PluginSettingKind::number:
        if (!setting.defaultValue.isEmpty() &&
            !PluginPackageValidator::isFiniteNumberText(setting.defaultValue))
            refuse(u"The default for "_qs + setting.key + u" must be a finite number."_qs);
        break;
    case PluginSettingKind::string:
        break;
    }
}

// commandIDs must already hold all of the manifest's commands, so validate calls this after its
// command loop. The rules that suit any event come first, then those of the trigger's own event.
void validateTrigger(const PluginTriggerDefinition& trigger, const QSet<QString>& commandIDs,
                     const PluginManifest& manifest) {
    if (text::isBlank(trigger.title))
        refuse(u"Every trigger needs a title."_qs);
    if (!commandIDs.contains(trigger.commandID))
        refuse(u"Trigger references unknown command "_qs + trigger.commandID + u"."_qs);
    // A manual trigger is the one kind that needs no automation capability.
    if (trigger.event != PluginTriggerEvent::manual &&
        !manifest.capabilities.contains(PluginCapability::automation))
        refuse(u"Automatic triggers require the automation capability."_qs);
    switch (trigger.event) {
    case PluginTriggerEvent::manual:
        if (trigger.schedule)
            refuse(u"Manual triggers cannot declare a schedule."_qs);
        break;
    case PluginTriggerEvent::appLaunch:
        if (trigger.delaySeconds < 0 || trigger.delaySeconds > 300)
            refuse(u"App-launch delays must be between 0 and 300 seconds."_qs);
        if (trigger.schedule)
            refuse(u"App-launch triggers cannot declare a schedule."_qs);
        break;
    case PluginTriggerEvent::libraryChanged:
        // Both ends are allowed: 5 and 86,400 seconds pass.
        if (trigger.debounceSeconds < 5 || trigger.debounceSeconds > 24 * 60 * 60)
            refuse(u"Library-change quiet periods must be between 5 seconds and 24 hours."_qs);
        if (trigger.schedule)
            refuse(u"Library-change triggers cannot declare a schedule."_qs);
        break;
    case PluginTriggerEvent::scheduled:
        if (!trigger.schedule || text::isBlank(*trigger.schedule))
            refuse(u"Scheduled triggers require a schedule expression."_qs);
        try {
            // The parsed schedule is dropped; the call is made for its exception, which is turned
            // into invalidManifest with the trigger's title so that the user can tell which
            // trigger is meant.
            PluginAutomationSchedule::parse(text::trimmed(*trigger.schedule));
        } catch (const PluginAutomationScheduleError& error) {
            refuse(u"Schedule for "_qs + trigger.title + u" is invalid: "_qs + error.description());
        }
        break;
    }
}

} // namespace

// Cleaning happens on the text before links are resolved: "/a/link/../b" becomes "/a/b", wherever
// the link leads.
QString PluginPackageValidator::packageRoot(const QString& path) {
    if (path.isEmpty())
        return {};
    return QFileInfo(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).canonicalFilePath();
}

bool PluginPackageValidator::isDescendant(const QString& child, const QString& parent) {
    const QString cleanChild = QDir::cleanPath(QFileInfo(child).absoluteFilePath());
    const QString cleanParent = QDir::cleanPath(QFileInfo(parent).absoluteFilePath());
    if (cleanChild == cleanParent)
        return false;
    // The slash after the parent makes the match end at a component: "/p/ab" is not below "/p/a",
    // but "/p/a/b" is. The parent "/" already ends with one. Callers that care about links must
    // resolve both paths first, as entrypointPath does.
    return cleanChild.startsWith(cleanParent.endsWith(u'/') ? cleanParent : cleanParent + u'/');
}

bool PluginPackageValidator::isFiniteNumberText(const QString& text) {
    // Made once at the first call and kept for the life of the process. It fixes "." as the
    // decimal point, whatever locale the application runs in.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod skips leading white space by itself, so the end check below would not notice it.
    if (text.isEmpty() || text[0].isSpace())
        return false;
    const QByteArray bytes = text.toUtf8();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older ERANGE
    // would refuse a good number.
    errno = 0;
    const double value = ::strtod_l(bytes.constData(), &end, cLocale);
    // "1.5x" stops before the end, "1e999" sets ERANGE, and "inf" and "nan" are read whole but are
    // not finite. A NUL inside the text also stops the reading early. Hexadecimal such as "0x10"
    // passes, as strtod accepts it.
    return end == bytes.constData() + bytes.size() && errno != ERANGE && std::isfinite(value);
}

// The manifest is read and judged before the tree is walked, so a broken rule is reported ahead of
// a link or an excess of size elsewhere in the package.
PluginManifest PluginPackageValidator::loadAndValidate(const QString& packagePath) const {
    const QString root = packageRoot(packagePath);
    if (root.isEmpty() || !QFileInfo(root).isDir())
        refuse(u"Choose a plugin folder."_qs);

    // The manifest is examined before it is opened and read only up to one byte over the limit: a
    // link to /dev/zero or a FIFO named like the manifest must neither be followed nor waited on.
    const QString manifestPath = root + u'/' + PluginManifest::filename;
    const QByteArray encodedPath = QFile::encodeName(manifestPath);
    struct stat info {};
    if (::lstat(encodedPath.constData(), &info) != 0) {
        // Only an absent file counts as a missing manifest; other failures, such as a denied
        // permission, keep their cause.
        if (errno == ENOENT)
            throw PluginSystemError::manifestMissing();
        readFailed(manifestPath, errno);
    }
    if (S_ISLNK(info.st_mode))
        throw PluginSystemError::symbolicLinksNotAllowed(PluginManifest::filename);
    if (!S_ISREG(info.st_mode))
        throw PluginSystemError::manifestMissing();
    // The flags repeat what lstat has just checked, because the file can be replaced between the
    // two calls; fstat then judges what was really opened.
    const Descriptor fd(::open(encodedPath.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen())
        readFailed(manifestPath, errno);
    if (::fstat(fd.get(), &info) != 0)
        readFailed(manifestPath, errno);
    if (!S_ISREG(info.st_mode))
        throw PluginSystemError::manifestMissing();
    // One byte more than the limit: a manifest of 262,144 bytes leaves the last byte unused and
    // passes, while a longer one fills all 262,145 and is refused without the rest being read.
    QByteArray bytes(maximumManifestBytes + 1, Qt::Uninitialized);
    qsizetype used = 0;
    while (used < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + used, static_cast<size_t>(bytes.size() - used));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            readFailed(manifestPath, errno);
        }
        if (got == 0)
            break;
        used += got;
    }
    if (used > maximumManifestBytes)
        throw PluginSystemError::manifestTooLarge();
    // Cuts off the uninitialised tail, which the decoder would otherwise take for part of the
    // manifest.
    bytes.truncate(used);

    PluginManifest manifest;
    try {
        manifest = decodePluginManifest(bytes);
    } catch (const JsonDecodingError& error) {
        throw PluginSystemError::malformedManifest(error.description());
    }
    validate(manifest, root);

    qint64 total = 0;
    // Folders and special files count as items in the walk but add no bytes here. The sum stops
    // the walk as soon as it passes the limit; exactly 26,214,400 bytes are still accepted.
    walkPackage(root, [&](const PackageItem& item) {
        if (item.type == S_IFLNK)
            throw PluginSystemError::symbolicLinksNotAllowed(item.name);
        if (item.type == S_IFREG) {
            total += item.size;
            if (total > maximumPackageBytes)
                throw PluginSystemError::packageTooLarge();
        }
    });
    return manifest;
}

void PluginPackageValidator::validate(const PluginManifest& manifest, const QString& packagePath) const {
    // Comes first, so that a manifest for another API version is reported as that and not for some
    // rule it breaks.
    if (manifest.apiVersion != 1)
        throw PluginSystemError::unsupportedAPIVersion(manifest.apiVersion);
    validateIdentifier(manifest.id, u"Plugin identifier"_qs);
    if (text::isBlank(manifest.name))
        refuse(u"Plugin name is required."_qs);
    if (text::isBlank(manifest.version))
        refuse(u"Plugin version is required."_qs);
    if (manifest.commands.isEmpty())
        refuse(u"A plugin must declare at least one command."_qs);

    // Serves twice: to find repeated ids here, and later to check the commands that triggers name.
    QSet<QString> commandIDs;
    for (const PluginCommand& command : manifest.commands) {
        validateIdentifier(command.id, u"Command identifier"_qs);
        if (commandIDs.contains(command.id))
            refuse(u"Command identifiers must be unique."_qs);
        commandIDs.insert(command.id);
        if (text::isBlank(command.title))
            refuse(u"Every command needs a title."_qs);
        if (command.timeoutSeconds < 1 || command.timeoutSeconds > 300)
            refuse(u"Command timeouts must be between 1 and 300 seconds."_qs);
        // The guard receives arguments as null-terminated C strings, where a null character would
        // silently cut off the rest.
        for (const QString& argument : command.arguments)
            if (argument.contains(QChar(u'\0')))
                refuse(u"Command arguments cannot contain null characters."_qs);
        // Called for its exception only; the path is not kept.
        entrypointPath(command, packagePath);
    }
    if (QSet<PluginCapability>(manifest.capabilities.begin(), manifest.capabilities.end()).size() !=
        manifest.capabilities.size())
        refuse(u"Declared capabilities must be unique."_qs);

    // The registry stores setting values in a map under these keys, so two settings with one key
    // would share a value.
    QSet<QString> settingKeys;
    for (const PluginSettingDefinition& setting : manifest.settings) {
        validateIdentifier(setting.key, u"Setting key"_qs);
        if (settingKeys.contains(setting.key))
            refuse(u"Setting keys must be unique."_qs);
        settingKeys.insert(setting.key);
        validateSetting(setting);
    }

    // Saved automation states name their trigger by plugin id and trigger id, so the id has to be
    // unique within the plugin.
    QSet<QString> triggerIDs;
    for (const PluginTriggerDefinition& trigger : manifest.triggers) {
        validateIdentifier(trigger.id, u"Trigger identifier"_qs);
        if (triggerIDs.contains(trigger.id))
            refuse(u"Trigger identifiers must be unique."_qs);
        triggerIDs.insert(trigger.id);
        validateTrigger(trigger, commandIDs, manifest);
    }
}

// Refuses in two stages: first by the text alone, then by where the path really leads once links
// are resolved.
QString PluginPackageValidator::entrypointPath(const PluginCommand& command,
                                               const QString& packagePath) const {
    const QString entrypoint = text::trimmed(command.entrypoint);
    const auto refused = [&] { return PluginSystemError::invalidEntrypoint(command.entrypoint); };
    // Whole components are compared, so "a..b" passes, while "bin/../run" is refused although it
    // would stay inside the package.
    if (entrypoint.isEmpty() || entrypoint.startsWith(u'/') || entrypoint.contains(QChar(u'\0')) ||
        entrypoint.split(u'/').contains(u".."_qs))
        throw refused();
    const QString root = packageRoot(packagePath);
    if (root.isEmpty())
        throw refused();
    // A link inside the package that leads to a program outside passes the text checks and is
    // caught here, since both sides have their links resolved. An entrypoint of "." resolves to
    // the root itself, which isDescendant does not accept.
    const QString resolved = QFileInfo(QDir::cleanPath(root + u'/' + entrypoint)).canonicalFilePath();
    if (resolved.isEmpty() || !isDescendant(resolved, root))
        throw refused();
    struct stat info {};
    // The path is already free of links, so lstat describes the program itself.
    if (::lstat(QFile::encodeName(resolved).constData(), &info) != 0 || S_ISDIR(info.st_mode))
        throw refused();
    return resolved;
}

// Collects the files first and reads them afterwards, because the digest depends on their order. A
// file removed in between fails in feedFile; one added after the walk takes no part.
QString PluginPackageValidator::contentHash(const QString& packagePath) const {
    const QString root = packageRoot(packagePath);
    if (root.isEmpty())
        folderUnreadable();
    std::vector<PackageItem> files;
    walkPackage(root, [&](const PackageItem& item) {
        if (item.type == S_IFLNK)
            throw PluginSystemError::symbolicLinksNotAllowed(item.name);
        if (item.type == S_IFREG)
            files.push_back(item);
    });

    // Paths order by the code points of their composed form; for ASCII paths that is byte order.
    struct SortKey {
        // The composed text decides the order; the index leads back to the item, whose original
        // bytes are opened and hashed.
        QString composed;
        std::size_t index;
    };
    std::vector<SortKey> keys;
    keys.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QString& path = files[i].relativeText;
        keys.push_back({text::isAscii(path) ? path : text::nfc(path), i});
    }
    // The walk's own order will not do: it visits "/a/x" before "/a.txt", while here "." (2E)
    // sorts before "/" (2F). Two names may compose to the same text, such as an accented letter
    // stored as one code point or as two; their bytes then decide, so the order stays definite.
    std::stable_sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
        const int order = text::compareCodePoints(a.composed, b.composed);
        return order != 0 ? order < 0 : files[a.index].relativePath < files[b.index].relativePath;
    });

    const Descriptor rootFolder(
        ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!rootFolder.isOpen())
        folderUnreadable();
    Sha256 hash;
    // sizeof counts the terminating null, which is left out.
    hash.addData(QByteArrayView(hashTag, sizeof hashTag - 1));
    // One buffer of 1 MiB serves all files in turn, so a package of many small files does not
    // allocate for each.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (const SortKey& key : keys)
        feedFile(hash, rootFolder.get(), root, files[key.index], buffer);
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace tavrine
