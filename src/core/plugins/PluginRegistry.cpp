/*
 * Keeps installed plugins, run history and automation states in three JSON files under one root,
 * with the plugins' package copies in the Packages folder beside them. A change loads the whole
 * list, alters it in memory and writes the whole file back, so calls that change the same file
 * must run one after another. install copies a package into a staging folder, validates and hashes
 * the copy, renames it to its id and only then records it. refreshIntegrity later compares the
 * folder with that record and withdraws trust when they differ.
 */
#include "core/plugins/PluginRegistry.h"

#include "core/SystemError.h"
#include "core/plugins/JsonReader.h"
#include "core/plugins/JsonText.h"
#include "core/plugins/PackageFolder.h"
#include "core/plugins/PluginPackageValidator.h"
#include "core/plugins/PluginSystemError.h"
#include "core/store/AtomicFile.h"
#include "core/text/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrine {
namespace {

using package::Descriptor;

// Where an install copies a package before it is renamed to its id; a plugin id never begins with a dot.
const QString installingPrefix = QStringLiteral(".installing-");

QString systemMessage(int error) {
    return systemErrorCause(error);
}

// Names the source path even when creating or writing the copy is what failed.
[[noreturn]] void copyFailed(const QString& path, int error) {
    throw IoError(u"Could not copy "_qs + path + u": "_qs + systemMessage(error));
}

// Copies until read reports the end of the file. write may take less than it is given: if it
// accepts 100,000 of 262,144 bytes, the inner loop goes on at offset 100,000 with the remaining
// 162,144. A call interrupted by a signal is repeated on either side.
void copyFileContents(int from, int to, const QString& path) {
    static constexpr size_t chunk = 256 * 1024;
    QByteArray buffer(chunk, Qt::Uninitialized);
    while (true) {
        const ssize_t got = ::read(from, buffer.data(), chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            copyFailed(path, errno);
        }
        if (got == 0)
            return;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(to, buffer.constData() + written, static_cast<size_t>(got - written));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                copyFailed(path, errno);
            }
            written += put;
        }
    }
}

// Copies the folders and regular files below `from` into the empty folder `to`, with their
// permission bits (an executable entrypoint stays executable; set-id bits are dropped). Special
// files carry no content the package's hash covers and are not copied; a symbolic link (which
// validation has just refused) fails the copy.
void copyFolderContents(int from, const QString& fromPath, int to) {
    const std::optional<std::vector<QByteArray>> names = package::folderNames(from);
    if (!names)
        copyFailed(fromPath, errno);
    for (const QByteArray& name : *names) {
        const QString path = fromPath + u'/' + QFile::decodeName(name);
        struct stat info {};
        // Describes a link itself and not its target, so that the test below can refuse it.
        if (::fstatat(from, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            copyFailed(path, errno);
        if (S_ISLNK(info.st_mode))
            throw PluginSystemError::symbolicLinksNotAllowed(QFile::decodeName(name));
        if (S_ISDIR(info.st_mode)) {
            const Descriptor sub(package::openFolder(from, name));
            // Made with 0700 so that the copy can be filled even when the original folder denies
            // writing; the real mode follows once the contents are in place.
            if (!sub.isOpen() || ::mkdirat(to, name.constData(), 0700) != 0)
                copyFailed(path, errno);
            const Descriptor subCopy(package::openFolder(to, name));
            if (!subCopy.isOpen())
                copyFailed(path, errno);
            copyFolderContents(sub.get(), path, subCopy.get());
            // The owner's bits are added to the original's: a folder of mode 0555 becomes 0755.
            // Without them a later removal could not delete what the folder holds.
            if (::fchmod(subCopy.get(), (info.st_mode & 0777) | S_IRWXU) != 0)
                copyFailed(path, errno);
        } else if (S_ISREG(info.st_mode)) {
            const Descriptor source(package::openFileForReading(from, name));
            // Fills `info` again from the opened file, so the type checked and the mode copied
            // below belong to the file that is read, even if the name was given to another file in
            // between.
            if (!source.isOpen() || ::fstat(source.get(), &info) != 0)
                copyFailed(path, errno);
            // Replaced by something other than a regular file since it was examined; passed over
            // like any special file.
            if (!S_ISREG(info.st_mode))
                continue;
            // O_EXCL fails if the name is already there, so nothing is overwritten in a folder
            // that should be empty. The copy is open to its owner alone until its contents are
            // complete.
            const Descriptor copy(
                ::openat(to, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!copy.isOpen())
                copyFailed(path, errno);
            copyFileContents(source.get(), copy.get(), path);
            // fchmod is not subject to the umask, as the mode given to openat is, so the
            // original's bits arrive exactly. Unlike folders, files gain no owner bits: 0555 stays
            // 0555.
            if (::fchmod(copy.get(), info.st_mode & 0777) != 0)
                copyFailed(path, errno);
        }
    }
}

// Copies the package into the folder `destination`, which the caller has just created.
void copyPackage(const QString& source, const QString& destination) {
    // Opens both ends once; everything below is then reached through these descriptors by name.
    const Descriptor from(package::openFolder(AT_FDCWD, QFile::encodeName(source)));
    struct stat info {};
    if (!from.isOpen() || ::fstat(from.get(), &info) != 0)
        copyFailed(source, errno);
    const Descriptor to(package::openFolder(AT_FDCWD, QFile::encodeName(destination)));
    if (!to.isOpen())
        copyFailed(source, errno);
    copyFolderContents(from.get(), source, to.get());
    // The destination gets the mode of the source folder last, after its contents are written.
    if (::fchmod(to.get(), (info.st_mode & 0777) | S_IRWXU) != 0)
        copyFailed(source, errno);
}

// remove_all deletes a symbolic link itself and not what it points to, and a path that does not
// exist is no error. A failure part of the way leaves the rest of the tree in place and throws.
void removeTree(const QString& path) {
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (error)
        throw IoError(u"Could not delete "_qs + path + u": "_qs + QString::fromStdString(error.message()));
}

// lstat also finds a link whose target is missing, which a check that follows links would report
// as absent.
bool itemExists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The path with the links of its longest existing leading part resolved.
QString resolvedPath(const QString& path) {
    // canonicalFilePath gives nothing for a path that does not exist, and the plugin root may not
    // exist before the first install. So missing components are moved from the end of `existing`
    // to the front of `rest` until something exists. With only "/home/u" present,
    // "/home/u/new/Plugins" splits into "/home/u" and "/new/Plugins".
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    while (!QFileInfo::exists(existing) && existing != u"/"_qs) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        rest = existing.sliced(slash) + rest;
        // For "/data" the slash is at 0, and the part before it would be empty, so the root is
        // named outright.
        existing = slash == 0 ? u"/"_qs : existing.first(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    // When `existing` is "/", joining gives "//data", which cleanPath reduces to "/data".
    return QDir::cleanPath((canonical.isEmpty() ? existing : canonical) + rest);
}

// A file that does not exist yet is an empty list, but one that cannot be read or decoded throws.
// The callers that go on to write depend on that: taking a damaged file for an empty list would
// replace its records at the next save.
template <typename T> QList<T> readRecords(const QString& path, T (*decode)(const JsonReader&)) {
    if (!itemExists(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IoError(u"Could not read "_qs + path + u": "_qs + file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw IoError(u"Could not read "_qs + path + u": "_qs + file.errorString());
    try {
        QList<T> records;
        for (const JsonReader& reader : jsonObjectArray(parseJsonDocument(bytes)))
            records.append(decode(reader));
        return records;
    } catch (const JsonDecodingError& error) {
        // Three different files are read through here, so the error is given the path of the one
        // concerned.
        throw error.inFile(path);
    }
}

// The text is built in full before the disk is touched. The folder is created here because the
// first write may come before any install; mkpath also succeeds when it exists.
template <typename T> void writeRecords(const QString& root, const QString& path, const QList<T>& records) {
    QJsonArray array;
    for (const T& record : records)
        array.append(toJson(record));
    const QByteArray bytes = jsonText(array, JsonStyle::pretty);
    if (!QDir().mkpath(root))
        throw IoError(u"Could not create the folder "_qs + root + u"."_qs);
    writeFileAtomically(path, bytes);
}

// Returns -1 when no record has the id, which install needs and the other callers report as
// notInstalled.
qsizetype indexOfPlugin(const QList<InstalledPlugin>& plugins, const QString& id) {
    for (qsizetype i = 0; i < plugins.size(); ++i)
        if (plugins[i].manifest.id == id)
            return i;
    return -1;
}

} // namespace

PluginRegistry::PluginRegistry(QString rootPath)
    : rootPath_(std::move(rootPath)) {}

// GenericDataLocation holds no application name, so it is added here. With XDG_DATA_HOME unset
// this is ~/.local/share/tavrine/Plugins.
QString PluginRegistry::defaultRootPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/tavrine/Plugins"_qs;
}

QString PluginRegistry::registryFilePath() const {
    return rootPath_ + u"/registry.json"_qs;
}

QString PluginRegistry::historyFilePath() const {
    return rootPath_ + u"/history.json"_qs;
}

QString PluginRegistry::automationsFilePath() const {
    return rootPath_ + u"/automations.json"_qs;
}

QString PluginRegistry::packagesPath() const {
    return rootPath_ + u"/Packages"_qs;
}

// Gives the plugin's folder only if it really lies inside Packages. Both paths have their links
// resolved first, so a link that leads out does not pass, and the slash in the comparison keeps
// out a sibling such as "Packages2" as well as Packages itself. A folder that is missing gives
// nullopt.
std::optional<QString> PluginRegistry::managedCopyFolder(const InstalledPlugin& plugin) const {
    const QString packages = QFileInfo(packagesPath()).canonicalFilePath();
    const QString folder = QFileInfo(plugin.packagePath).canonicalFilePath();
    if (packages.isEmpty() || folder.isEmpty() || !QFileInfo(folder).isDir())
        return std::nullopt;
    if (!folder.startsWith(packages + u'/'))
        return std::nullopt;
    return folder;
}

QList<InstalledPlugin> PluginRegistry::loadPlugins() const {
    return readRecords(registryFilePath(), decodeInstalledPlugin);
}

// Takes the list by value and sorts its own copy, so the lists that save and remove return keep
// the order they were loaded in. Plugins whose names compare equal keep their order in the file.
void PluginRegistry::savePlugins(QList<InstalledPlugin> plugins) const {
    std::stable_sort(plugins.begin(), plugins.end(), [](const InstalledPlugin& a, const InstalledPlugin& b) {
        return text::compareLocalizedCaseInsensitive(a.manifest.name, b.manifest.name) < 0;
    });
    writeRecords(rootPath_, registryFilePath(), plugins);
}

InstalledPlugin PluginRegistry::install(const QString& packagePath) const {
    const PluginPackageValidator validator;
    const QString source = PluginPackageValidator::packageRoot(packagePath);
    // If the path does not resolve, the original is passed on so that the validator refuses it
    // with its own message.
    const PluginManifest sourceManifest = validator.loadAndValidate(source.isEmpty() ? packagePath : source);

    // A folder that holds the plugin root would be copied into itself.
    const QString root = resolvedPath(rootPath_);
    // isDescendant does not resolve links, so the root is resolved above to match `source`. With
    // the root at "/home/u/data/Plugins", both that folder and "/home/u/data" are refused as a
    // source.
    if (root == source || PluginPackageValidator::isDescendant(root, source))
        throw PluginSystemError::invalidManifest(
            u"Choose a plugin folder that does not contain Tavrine's plugin directory."_qs);

    QList<InstalledPlugin> plugins = loadPlugins();
    // Checked before anything on the disk is changed; an installed plugin's folder must not reach
    // the removal further down.
    if (indexOfPlugin(plugins, sourceManifest.id) >= 0)
        throw PluginSystemError::alreadyInstalled(sourceManifest.id);
    if (!QDir().mkpath(packagesPath()))
        throw IoError(u"Could not create the folder "_qs + packagesPath() + u"."_qs);
    // Must come before this install makes its own staging folder, which carries the same prefix.
    // For the same reason two installs must not overlap: the second would delete the first one's
    // copy.
    removeInstallLeftovers();
    // The registry holds no record of this id, so a folder of its name is what an install ended
    // between its rename and its record left: nobody's, and it would block the id for good.
    const QString destination = packagesPath() + u'/' + sourceManifest.id;
    if (itemExists(destination))
        removeTree(destination);

    // The copy is made under a name no plugin id can have and renamed into place once it is whole
    // and checked, so an install that ends half-way never leaves a partial package under the id.
    QByteArray staging =
        QFile::encodeName(packagesPath() + u'/' + installingPrefix + sourceManifest.id) + "-XXXXXX";
    // mkdtemp replaces the six X's inside `staging` itself, so the path may be decoded only
    // afterwards. The folder lies in Packages, which keeps the rename below within one folder.
    if (!::mkdtemp(staging.data()))
        throw IoError(u"Could not create a folder in "_qs + packagesPath() + u": "_qs + systemMessage(errno));
    const QString stagingPath = QFile::decodeName(staging);
    // Tells the handler below which folder holds the copy when something fails.
    bool renamed = false;
    try {
        copyPackage(source, stagingPath);
        InstalledPlugin plugin;
        // The copy is validated again, because the source may have changed since the first check.
        // The manifest and hash that are recorded thus describe what is stored, not what was
        // offered.
        plugin.manifest = validator.loadAndValidate(stagingPath);
        // The destination was named after the first manifest's id, so a different id would put the
        // plugin into a folder that is not its own.
        if (plugin.manifest.id != sourceManifest.id)
            throw IoError(source + u" changed while it was being installed."_qs);
        for (const PluginSettingDefinition& setting : plugin.manifest.settings)
            plugin.configuration.insert(setting.key, setting.defaultValue);
        // The hash covers only paths relative to the package, so the rename does not alter it.
        plugin.contentHash = validator.contentHash(stagingPath);
        plugin.packagePath = destination;
        plugin.installedAt = time::now();
        // Nothing stands at the destination any more, as it was cleared above, so the package
        // appears under its id in one step.
        if (::rename(staging.constData(), QFile::encodeName(destination).constData()) != 0)
            throw IoError(u"Could not move the copy of "_qs + source + u" to "_qs + destination + u": "_qs +
                          systemMessage(errno));
        renamed = true;
        plugins.append(plugin);
        // The record is written after the rename. Stopping between the two leaves a folder without
        // a record, which the next install of this id removes; the other order could leave a
        // record whose folder does not exist.
        savePlugins(plugins);
        return plugin;
    } catch (...) {
        // A failed cleanup is ignored so that the caller receives the exception that ended the
        // install. If saving the record failed, the folder already renamed is deleted as well.
        std::error_code ignored;
        std::filesystem::remove_all(
            std::filesystem::path(QFile::encodeName(renamed ? destination : stagingPath).toStdString()),
            ignored);
        throw;
    }
}

// Does nothing if Packages cannot be opened or listed, but a leftover that cannot be deleted
// throws and so stops the install.
void PluginRegistry::removeInstallLeftovers() const {
    const Descriptor packages(package::openFolder(AT_FDCWD, QFile::encodeName(packagesPath())));
    if (!packages.isOpen())
        return;
    const std::optional<std::vector<QByteArray>> names = package::folderNames(packages.get());
    if (!names)
        return;
    const QByteArray prefix = installingPrefix.toUtf8();
    for (const QByteArray& name : *names)
        if (name.startsWith(prefix))
            removeTree(packagesPath() + u'/' + QFile::decodeName(name));
}

// Replaces the stored record that has the same id with the whole of `plugin`, so the caller should
// start from a current record: any field it holds from an older load overwrites the newer one.
QList<InstalledPlugin> PluginRegistry::save(const InstalledPlugin& plugin) const {
    QList<InstalledPlugin> plugins = loadPlugins();
    const qsizetype index = indexOfPlugin(plugins, plugin.manifest.id);
    if (index < 0)
        throw PluginSystemError::notInstalled(plugin.manifest.id);
    plugins[index] = plugin;
    savePlugins(plugins);
    return plugins;
}

// Compares the package on disk with its record. If they agree, the record is returned and nothing
// is written. If the package no longer passes validation, the exception leaves the record as it
// was.
InstalledPlugin PluginRegistry::refreshIntegrity(const QString& id) const {
    QList<InstalledPlugin> plugins = loadPlugins();
    const qsizetype index = indexOfPlugin(plugins, id);
    if (index < 0)
        throw PluginSystemError::notInstalled(id);
    const PluginPackageValidator validator;
    InstalledPlugin plugin = plugins[index];
    const PluginManifest manifest = validator.loadAndValidate(plugin.packagePath);
    const QString hash = validator.contentHash(plugin.packagePath);
    // The hash covers the files on disk; the manifest comparison covers the copy of the manifest
    // kept in the registry file.
    if (hash == plugin.contentHash && manifest == plugin.manifest)
        return plugin;

    // Approval was given for the earlier contents, so it does not carry over to these: the plugin
    // is disabled and both the approved hash and the approved capabilities are cleared.
    plugin.manifest = manifest;
    plugin.contentHash = hash;
    plugin.isEnabled = false;
    plugin.isTrusted = false;
    plugin.approvedContentHash.reset();
    plugin.approvedCapabilities.clear();
    // Rebuilt from the new manifest, so values of settings it no longer declares are dropped. The
    // separate map leaves the old configuration in place while settingValue is being asked.
    QMap<QString, QString> configuration;
    for (const PluginSettingDefinition& setting : manifest.settings)
        configuration.insert(setting.key, plugin.settingValue(setting));
    plugin.configuration = configuration;
    plugins[index] = plugin;
    savePlugins(plugins);
    return plugin;
}

QList<InstalledPlugin> PluginRegistry::remove(const QString& id) const {
    QList<InstalledPlugin> plugins = loadPlugins();
    const qsizetype index = indexOfPlugin(plugins, id);
    if (index < 0)
        throw PluginSystemError::notInstalled(id);
    const QString packagePath = plugins[index].packagePath;
    // The path comes from the registry file, so it is checked before anything is deleted by it.
    // Packages itself is refused too, as a path is not below itself.
    if (!PluginPackageValidator::isDescendant(packagePath, packagesPath()))
        throw PluginSystemError::invalidManifest(
            u"The installed package path is outside Tavrine's plugin directory."_qs);
    // A folder that is already gone does not keep the record from being removed. The folder goes
    // first: if deleting it fails, the record stays and the removal can be tried again.
    if (itemExists(packagePath))
        removeTree(packagePath);
    // Removes all records with this id, not only the one found above. The plugin's history and
    // automation states are not touched.
    plugins.removeIf([&](const InstalledPlugin& plugin) { return plugin.manifest.id == id; });
    savePlugins(plugins);
    return plugins;
}

QList<PluginRunRecord> PluginRegistry::loadHistory() const {
    return readRecords(historyFilePath(), decodePluginRunRecord);
}

// Puts the new run in front, so the newest comes first and the cut to maximumHistoryRecords drops
// the oldest from the end. The returned list is the one written.
QList<PluginRunRecord> PluginRegistry::record(const PluginRunRecord& run) const {
    QList<PluginRunRecord> history = loadHistory();
    history.prepend(run);
    if (history.size() > maximumHistoryRecords)
        history.resize(maximumHistoryRecords);
    // Records written before the bound are cut when the file is next written.
    for (PluginRunRecord& record : history)
        record = storedRunRecord(std::move(record));
    writeRecords(rootPath_, historyFilePath(), history);
    return history;
}

QList<PluginAutomationState> PluginRegistry::loadAutomationStates() const {
    return readRecords(automationsFilePath(), decodePluginAutomationState);
}

// Replaces the whole file, so a state left out of `states` is gone. Sorting makes the file
// independent of the order the caller used: b/x, a/z, a/y are written as a/y, a/z, b/x.
void PluginRegistry::saveAutomationStates(const QList<PluginAutomationState>& states) const {
    QList<PluginAutomationState> sorted = states;
    // Gives a negative, zero or positive result, so one comparison of the plugin ids tells both
    // whether they differ and which comes first.
    const auto order = [](const QString& a, const QString& b) {
        return text::compareCodePoints(text::nfc(a), text::nfc(b));
    };
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const PluginAutomationState& a, const PluginAutomationState& b) {
                         const int byPlugin = order(a.pluginID, b.pluginID);
                         return byPlugin != 0 ? byPlugin < 0 : order(a.triggerID, b.triggerID) < 0;
                     });
    writeRecords(rootPath_, automationsFilePath(), sorted);
}

} // namespace tavrine
