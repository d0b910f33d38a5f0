/*
 * Tests the registry that installs plugin packages and keeps their records, run history and
 * automation states as JSON files below one root folder. The usual path is that a source folder is
 * written, install copies it into the Packages folder and registers it, and loadPlugins, save,
 * refreshIntegrity and remove then work on the stored record. State passes between calls through
 * the disk, so many tests compare the files byte for byte, or check that a failed call left them
 * alone. Others end an install halfway, take away permissions or damage a file, and then look at
 * what is left and whether the next call can go on.
 */
#include "core/plugins/PluginRegistry.h"
#include "core/plugins/JsonDecodingError.h"
#include "core/plugins/PluginPackageValidator.h"
#include "core/plugins/PluginSystemError.h"

#include "PluginTestSupport.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// Returns an empty array for a file that cannot be opened as well as for an empty one, so a
// comparison with expected bytes also fails when the file is missing.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PluginRegistryTest : public ::testing::Test {
protected:
    // Declared first because the registry's root is a path inside it. GoogleTest builds a new
    // fixture for each test, so each starts with no root folder.
    TemporaryFolder temporary;
    PluginRegistry registry{temporary.path(u"data/tavrine/Plugins"_qs)};

    // A package folder with the manifest given and its run.sh.
    QString package(const QString& name, QJsonObject manifest) {
        // Sources live beside the registry's data and not above it; a source holding the plugin
        // root would be refused. Using one name twice writes into the same folder.
        PackageFolder folder(temporary.path(u"sources/"_qs + name));
        folder.write(u"run.sh"_qs, "echo hi\n", true);
        folder.writeManifest(manifest);
        // Just the path is returned. The files stay on disk after the PackageFolder object is
        // gone, until `temporary` is destroyed.
        return folder.path();
    }
    QString package(const QString& name) { return package(name, minimalManifest()); }
};

// The three loaders treat missing files as empty lists and must not create anything while reading.
// The first save makes the root, and an empty list is written as "[]" with no newline.
TEST_F(PluginRegistryTest, AFreshRootReadsAsEmptyAndIsNotCreated) {
    EXPECT_TRUE(registry.loadPlugins().isEmpty());
    EXPECT_TRUE(registry.loadHistory().isEmpty());
    EXPECT_TRUE(registry.loadAutomationStates().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(registry.rootPath()));
    registry.saveAutomationStates({});
    EXPECT_EQ(contents(registry.automationsFilePath()), QByteArray("[]"));
}

// Installing grants nothing: the new record is disabled and untrusted and has no approved hash or
// capabilities. The configuration gets an entry for both settings, the default "hello" for the one
// and an empty string for the other, which has no default.
TEST_F(PluginRegistryTest, InstallCopiesHashesAndRegistersDisabledAndUntrusted) {
    QJsonObject manifest = minimalManifest();
    manifest.insert(u"settings"_qs,
                    QJsonArray{QJsonObject{{u"key"_qs, u"greeting"_qs},
                                           {u"title"_qs, u"Greeting"_qs},
                                           {u"defaultValue"_qs, u"hello"_qs}},
                               QJsonObject{{u"key"_qs, u"name"_qs}, {u"title"_qs, u"Name"_qs}}});
    const QString source = package(u"demo"_qs, manifest);
    // Taken before the call, as the lower bound for the installation time.
    const Timestamp before = time::now();
    const InstalledPlugin installed = registry.install(source);

    EXPECT_EQ(installed.id(), u"demo.tools"_qs);
    EXPECT_EQ(installed.packagePath, registry.packagesPath() + u"/demo.tools"_qs);
    // The hash is compared with the copy and with the source, so a file lost or altered while
    // copying would show.
    EXPECT_EQ(installed.contentHash, PluginPackageValidator().contentHash(installed.packagePath));
    EXPECT_EQ(installed.contentHash, PluginPackageValidator().contentHash(source));
    EXPECT_FALSE(installed.isEnabled);
    EXPECT_FALSE(installed.isTrusted);
    EXPECT_EQ(installed.approvedContentHash, std::nullopt);
    EXPECT_TRUE(installed.approvedCapabilities.isEmpty());
    EXPECT_EQ(installed.configuration,
              (QMap<QString, QString>{{u"greeting"_qs, u"hello"_qs}, {u"name"_qs, u""_qs}}));
    EXPECT_GE(installed.installedAt, before);
    // The copy keeps the entrypoint executable.
    EXPECT_TRUE(QFileInfo(installed.packagePath + u"/run.sh"_qs).isExecutable());

    const QList<InstalledPlugin> stored = registry.loadPlugins();
    ASSERT_EQ(stored.size(), 1);
    InstalledPlugin expected = installed;
    // The returned record has fractions of a second while the file stores whole ones, so the
    // expected value is rounded down before the comparison.
    expected.installedAt = std::floor(installed.installedAt);
    EXPECT_EQ(stored[0], expected);
}

// Pins the file format: sorted keys, two spaces of indentation, a space on both sides of the
// colon, slashes escaped as "\/", "[]" for empty lists and no newline at the end. A change to any
// of these alters files that users already have.
TEST_F(PluginRegistryTest, RegistryFileHasItsExactByteForm) {
    registry.install(package(u"demo"_qs));
    InstalledPlugin plugin = registry.loadPlugins()[0];
    // The path, the hash and the time differ from run to run, so they are replaced with fixed
    // values before saving. That save accepts them also shows that it compares neither the path
    // nor the hash with the copy on disk.
    plugin.packagePath = u"/data/Plugins/Packages/demo.tools"_qs;
    plugin.contentHash = u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"_qs;
    plugin.approvedContentHash = plugin.contentHash;
    plugin.isTrusted = true;
    plugin.approvedCapabilities = {PluginCapability::libraryRead};
    plugin.manifest.capabilities = {PluginCapability::libraryRead};
    plugin.configuration = {{u"mode"_qs, u"fast \"quoted\"\n"_qs}};
    // The fraction .75 must vanish: the file shows 09:30:00 and no part of a second.
    plugin.installedAt = 1714555800.75;
    registry.save(plugin);
    EXPECT_EQ(contents(registry.registryFilePath()), QByteArray(R"([
  {
    "approvedCapabilities" : [
      "library.read"
    ],
    "approvedContentHash" : "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
    "configuration" : {
      "mode" : "fast \"quoted\"\n"
    },
    "contentHash" : "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
    "installedAt" : "2024-05-01T09:30:00Z",
    "isEnabled" : false,
    "isTrusted" : true,
    "manifest" : {
      "apiVersion" : 1,
      "author" : "",
      "capabilities" : [
        "library.read"
      ],
      "commands" : [
        {
          "arguments" : [],
          "detail" : "",
          "entrypoint" : "run.sh",
          "id" : "run",
          "runtime" : "shell",
          "timeoutSeconds" : 60,
          "title" : "Run"
        }
      ],
      "description" : "",
      "id" : "demo.tools",
      "name" : "Demo Tools",
      "settings" : [],
      "triggers" : [],
      "version" : "1.0"
    },
    "packagePath" : "\/data\/Plugins\/Packages\/demo.tools"
  }
])"));
}

// The id decides and not the content: even the identical source is refused a second time, and the
// first record stays.
TEST_F(PluginRegistryTest, ASecondCopyBlocksInstallation) {
    const QString source = package(u"demo"_qs);
    registry.install(source);
    EXPECT_EQ(failureOf([&] { registry.install(source); }),
              u"demo.tools is already installed. Remove it before installing another copy."_qs);
    EXPECT_EQ(registry.loadPlugins().size(), 1);
}

TEST_F(PluginRegistryTest, WhatAnEndedInstallLeftBehindDoesNotBlockTheNextOne) {
    // A folder under the id without a record (ended after its rename), and a temporary copy (ended
    // during its copy), of this plugin and of another.
    PackageFolder(registry.packagesPath() + u"/other.tools"_qs).write(u"half.txt"_qs, "half a package");
    // Temporary copies have names that start with a dot and carry the id of the plugin being
    // installed. One belongs to the plugin installed below and the other to a third plugin; the
    // next install has to clear both.
    PackageFolder(registry.packagesPath() + u"/.installing-other.tools-a1b2c3"_qs).write(u"x"_qs, "x");
    PackageFolder(registry.packagesPath() + u"/.installing-third.tools-d4e5f6"_qs).write(u"x"_qs, "x");
    const InstalledPlugin installed =
        registry.install(package(u"other"_qs, minimalManifest(u"other.tools"_qs)));
    EXPECT_EQ(installed.packagePath, registry.packagesPath() + u"/other.tools"_qs);
    EXPECT_EQ(installed.contentHash,
              PluginPackageValidator().contentHash(temporary.path(u"sources/other"_qs)));
    // The old folder is replaced and not merged into. A leftover half.txt would also have changed
    // the content hash.
    EXPECT_FALSE(QFileInfo::exists(installed.packagePath + u"/half.txt"_qs));
    // The Hidden flag is needed here, since the temporary copies start with a dot and would
    // otherwise go unnoticed.
    EXPECT_EQ(QDir(registry.packagesPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"other.tools"_qs});
    EXPECT_EQ(registry.loadPlugins().size(), 1);
}

TEST_F(PluginRegistryTest, AnInstallKilledMidwayLeavesNoPackageUnderItsId) {
    // Large enough that the copy takes a while; the test kills the installing process as soon as
    // anything appears in Packages.
    const QString source = package(u"big"_qs);
    QFile blob(source + u"/blob"_qs);
    ASSERT_TRUE(blob.open(QIODevice::WriteOnly));
    const QByteArray chunk(1 << 20, 'b');
    // 24 chunks of 1 MiB make 25165824 bytes, which leaves 1048576 below the 25 MB limit for
    // packages, enough for run.sh and the manifest. A larger blob would be refused before any
    // copying began.
    for (int i = 0; i < 24; ++i)
        ASSERT_EQ(blob.write(chunk), chunk.size());
    blob.close();
    QDir().mkpath(registry.packagesPath());
    // The child shares the fixture's paths but must not run its cleanup, so it swallows any
    // exception and leaves through _exit. A normal exit or an exception reaching GoogleTest would
    // run the rest of the test program a second time.
    const pid_t installer = ::fork();
    if (installer == 0) {
        try {
            registry.install(source);
        } catch (...) {
        }
        ::_exit(0);
    }
    QString seen;
    bool ended = false;
    // Polls until something shows up in Packages or the child is done. With WNOHANG waitpid
    // returns 0 while the child still runs, and its pid once it has ended and been reaped.
    while (seen.isEmpty() && !ended) {
        const QStringList entries =
            QDir(registry.packagesPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (!entries.isEmpty())
            seen = entries.front();
        ended = ::waitpid(installer, nullptr, WNOHANG) == installer;
    }
    // Once the child has been reaped its pid may belong to another process, so the signal is sent
    // only when the loop did not see it end.
    if (!ended) {
        ::kill(installer, SIGKILL);
        ::waitpid(installer, nullptr, 0);
    }
    // The moment of the kill is not fixed, so the install may have finished by then. With a record
    // the copy is legitimate; without one there must be no folder under the id.
    if (registry.loadPlugins().isEmpty()) {
        EXPECT_FALSE(QFileInfo::exists(registry.packagesPath() + u"/demo.tools"_qs))
            << "an unregistered package under the id; the installer had made " << seen.toStdString();
        // Whatever it left, the next install goes through.
        EXPECT_EQ(registry.install(source).id(), u"demo.tools"_qs);
    }
    // Holds on both ways through: one package under its id and no temporary copy beside it.
    EXPECT_EQ(QDir(registry.packagesPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"demo.tools"_qs});
}

// A version made of a single space counts as missing. The root folder does not exist afterwards,
// so validation comes before the first write.
TEST_F(PluginRegistryTest, AnInvalidPackageWritesNothing) {
    QJsonObject manifest = minimalManifest();
    manifest.insert(u"version"_qs, u" "_qs);
    EXPECT_EQ(failureOf([&] { registry.install(package(u"bad"_qs, manifest)); }),
              u"Plugin version is required."_qs);
    EXPECT_FALSE(QFileInfo::exists(registry.rootPath()));
}

// The order on disk and the order returned by save differ on purpose. The plugins are installed as
// b, A, c and load as A, b, c.
TEST_F(PluginRegistryTest, PluginsAreStoredByNameAndSaveKeepsTheReadOrder) {
    for (const auto& [id, name] :
         {std::pair{u"p.b"_qs, u"b"_qs}, {u"p.a"_qs, u"A"_qs}, {u"p.c"_qs, u"c"_qs}}) {
        QJsonObject manifest = minimalManifest(id);
        manifest.insert(u"name"_qs, name);
        // The id also serves as the name of the source folder, which keeps the three sources
        // apart.
        registry.install(package(id, manifest));
    }
    const auto names = [](const QList<InstalledPlugin>& plugins) {
        QStringList list;
        for (const InstalledPlugin& plugin : plugins)
            list.append(plugin.manifest.name);
        return list;
    };
    QList<InstalledPlugin> plugins = registry.loadPlugins();
    EXPECT_EQ(names(plugins), (QStringList{u"A"_qs, u"b"_qs, u"c"_qs}));

    InstalledPlugin renamed = plugins[0];
    renamed.manifest.name = u"z"_qs;
    renamed.isEnabled = true;
    // Renaming the first plugin to z leaves it first in the list that save returns, so a list on
    // display does not jump; the next load sorts it to the end.
    EXPECT_EQ(names(registry.save(renamed)), (QStringList{u"z"_qs, u"b"_qs, u"c"_qs}));
    EXPECT_EQ(names(registry.loadPlugins()), (QStringList{u"b"_qs, u"c"_qs, u"z"_qs}));

    // save updates a record and never adds one: an id that is not registered is an error.
    InstalledPlugin unknown = renamed;
    unknown.manifest.id = u"p.unknown"_qs;
    EXPECT_EQ(failureOf([&] { registry.save(unknown); }), u"Plugin p.unknown is not installed."_qs);
}

TEST_F(PluginRegistryTest, RefreshOfAnUntouchedCopyChangesNothing) {
    registry.install(package(u"demo"_qs));
    // Read back from the file and not taken from install, because the stored time has no fraction
    // and the comparison with the refreshed record would otherwise fail.
    InstalledPlugin plugin = registry.loadPlugins()[0];
    plugin.isTrusted = true;
    plugin.isEnabled = true;
    plugin.approvedContentHash = plugin.contentHash;
    registry.save(plugin);
    const QByteArray before = contents(registry.registryFilePath());
    EXPECT_EQ(registry.refreshIntegrity(u"demo.tools"_qs), plugin);
    // With an unchanged hash the trust and the enabled state survive, and the file keeps the same
    // bytes.
    EXPECT_EQ(contents(registry.registryFilePath()), before);
    EXPECT_EQ(failureOf([&] { registry.refreshIntegrity(u"nope.tools"_qs); }),
              u"Plugin nope.tools is not installed."_qs);
}

// The approval belongs to one exact content. Any change to the copy withdraws trust, approval and
// capabilities and switches the plugin off, while the path and the installation time stay.
TEST_F(PluginRegistryTest, RefreshOfAChangedCopyRevokesTrustAndFollowsTheSettings) {
    QJsonObject manifest = minimalManifest();
    manifest.insert(
        u"settings"_qs,
        QJsonArray{
            QJsonObject{{u"key"_qs, u"x"_qs + u"x"_qs}, {u"title"_qs, u"X"_qs}},
            QJsonObject{{u"key"_qs, u"kept"_qs}, {u"title"_qs, u"Kept"_qs}, {u"defaultValue"_qs, u"d"_qs}}});
    registry.install(package(u"demo"_qs, manifest));
    InstalledPlugin plugin = registry.loadPlugins()[0];
    plugin.isTrusted = plugin.isEnabled = true;
    plugin.approvedContentHash = plugin.contentHash;
    plugin.approvedCapabilities = {PluginCapability::network};
    // The user's own value in place of the default "d", so the two can be told apart after the
    // refresh.
    plugin.configuration[u"kept"_qs] = u"mine"_qs;
    registry.save(plugin);

    // An added file alone is a change.
    PackageFolder(plugin.packagePath).write(u"extra.txt"_qs, "new");
    InstalledPlugin refreshed = registry.refreshIntegrity(plugin.id());
    EXPECT_FALSE(refreshed.isEnabled);
    EXPECT_FALSE(refreshed.isTrusted);
    EXPECT_EQ(refreshed.approvedContentHash, std::nullopt);
    EXPECT_TRUE(refreshed.approvedCapabilities.isEmpty());
    EXPECT_NE(refreshed.contentHash, plugin.contentHash);
    EXPECT_EQ(refreshed.packagePath, plugin.packagePath);
    EXPECT_EQ(refreshed.installedAt, plugin.installedAt);

    // A manifest that drops xx and adds yy: kept keeps the user's value.
    QJsonArray settings{
        QJsonObject{{u"key"_qs, u"kept"_qs}, {u"title"_qs, u"Kept"_qs}, {u"kind"_qs, u"number"_qs}},
        QJsonObject{{u"key"_qs, u"yy"_qs}, {u"title"_qs, u"Y"_qs}, {u"defaultValue"_qs, u"new"_qs}}};
    manifest.insert(u"settings"_qs, settings);
    // Written into the installed copy, not the source folder; a refresh looks at the copy.
    PackageFolder(plugin.packagePath).writeManifest(manifest);
    refreshed = registry.refreshIntegrity(plugin.id());
    // "xx" has gone, "yy" starts with its default, and "kept" still holds "mine" although its kind
    // is now number: a value already present is carried over without being checked against the new
    // kind.
    EXPECT_EQ(refreshed.configuration,
              (QMap<QString, QString>{{u"kept"_qs, u"mine"_qs}, {u"yy"_qs, u"new"_qs}}));
    EXPECT_EQ(registry.loadPlugins()[0], refreshed);
}

// A refresh validates the copy before it writes. When the entrypoint is gone the error reaches the
// caller and the registry file keeps its bytes.
TEST_F(PluginRegistryTest, AFailedRefreshKeepsTheStoredRecord) {
    registry.install(package(u"demo"_qs));
    InstalledPlugin plugin = registry.loadPlugins()[0];
    plugin.isTrusted = true;
    registry.save(plugin);
    const QByteArray before = contents(registry.registryFilePath());
    QFile::remove(plugin.packagePath + u"/run.sh"_qs);
    EXPECT_EQ(failureOf([&] { registry.refreshIntegrity(plugin.id()); }),
              u"The plugin entrypoint is invalid or missing: run.sh"_qs);
    EXPECT_EQ(contents(registry.registryFilePath()), before);
}

// Removing takes the copy and the record of one plugin and leaves the source folder and other
// plugins alone.
TEST_F(PluginRegistryTest, RemoveDeletesOnlyBelowPackages) {
    registry.install(package(u"demo"_qs));
    registry.install(package(u"other"_qs, minimalManifest(u"other.tools"_qs)));
    const QString source = temporary.path(u"sources/demo"_qs);
    const QList<InstalledPlugin> left = registry.remove(u"demo.tools"_qs);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].id(), u"other.tools"_qs);
    EXPECT_FALSE(QFileInfo::exists(registry.packagesPath() + u"/demo.tools"_qs));
    EXPECT_TRUE(QFileInfo::exists(source + u"/run.sh"_qs));
    EXPECT_EQ(failureOf([&] { registry.remove(u"demo.tools"_qs); }),
              u"Plugin demo.tools is not installed."_qs);

    // A folder deleted by hand still lets the record go.
    QDir(registry.packagesPath() + u"/other.tools"_qs).removeRecursively();
    // A missing copy is no error, since otherwise a plugin whose folder was deleted by hand could
    // not be removed at all.
    EXPECT_TRUE(registry.remove(u"other.tools"_qs).isEmpty());
    EXPECT_TRUE(registry.loadPlugins().isEmpty());
}

TEST_F(PluginRegistryTest, RemoveRefusesAPathOutsidePackages) {
    registry.install(package(u"demo"_qs));
    const QString outside = temporary.path(u"sources/demo"_qs);
    // Besides a folder elsewhere, the paths are Packages itself, the same folder spelled with
    // "..", and one that begins inside Packages but climbs out again. A mere comparison of
    // prefixes would let the last two through.
    for (const QString& path :
         {outside, registry.packagesPath(), registry.packagesPath() + u"/../Packages"_qs,
          registry.packagesPath() + u"/demo.tools/../../sources/demo"_qs}) {
        // Loaded afresh in each round, because the round before has stored another path; the
        // refusal must leave the record in place for that to work.
        InstalledPlugin plugin = registry.loadPlugins()[0];
        plugin.packagePath = path;
        registry.save(plugin);
        EXPECT_EQ(failureOf([&] { registry.remove(u"demo.tools"_qs); }),
                  u"The installed package path is outside Tavrine's plugin directory."_qs)
            << path.toStdString();
        EXPECT_TRUE(QFileInfo::exists(outside + u"/run.sh"_qs));
        EXPECT_TRUE(QFileInfo::exists(registry.packagesPath() + u"/demo.tools/run.sh"_qs));
        EXPECT_EQ(registry.loadPlugins().size(), 1);
    }
}

// Builds a finished run that lasts one second, with id and times derived from n: run(1) is "R1",
// started at 1714555801 and finished at 1714555802.
PluginRunRecord run(int n) {
    PluginRunRecord record;
    record.id = u"R"_qs + QString::number(n);
    record.pluginID = u"demo.tools"_qs;
    record.pluginName = u"Demo"_qs;
    record.commandID = u"run"_qs;
    record.commandTitle = u"Run"_qs;
    record.startedAt = 1714555800 + n;
    record.finishedAt = 1714555801 + n;
    record.status = PluginRunStatus::succeeded;
    record.exitCode = 0;
    return record;
}

TEST_F(PluginRegistryTest, OnlyAFolderInsidePackagesIsAManagedCopy) {
    const QDir root(registry.rootPath());
    root.mkpath(u"Packages/p"_qs);
    root.mkpath(u"elsewhere"_qs);
    QFile file(root.filePath(u"Packages/file"_qs));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    InstalledPlugin plugin;
    plugin.packagePath = root.filePath(u"Packages/p"_qs);
    // The answer is the canonical path, so the caller gets the real folder whatever spelling the
    // record holds.
    EXPECT_EQ(registry.managedCopyFolder(plugin),
              QFileInfo(root.filePath(u"Packages/p"_qs)).canonicalFilePath());
    // The refused paths include a plain file inside Packages, the Packages folder itself, a folder
    // that does not exist and an empty path. The caller gets no value for these and has to handle
    // that.
    for (const QString& path : {root.filePath(u"elsewhere"_qs), root.filePath(u"Packages/file"_qs),
                                root.filePath(u"Packages/../elsewhere"_qs), root.filePath(u"Packages"_qs),
                                root.filePath(u"Packages/missing"_qs), QString()}) {
        plugin.packagePath = path;
        EXPECT_EQ(registry.managedCopyFolder(plugin), std::nullopt) << path.toStdString();
    }
}

TEST_F(PluginRegistryTest, HistoryKeepsTheNewestHundredInCallOrder) {
    QList<PluginRunRecord> history;
    for (int n = 1; n <= 100; ++n)
        history = registry.record(run(n));
    ASSERT_EQ(history.size(), 100);
    EXPECT_EQ(history.front().id, u"R100"_qs);
    EXPECT_EQ(history.back().id, u"R1"_qs);
    // run(0) has the earliest start time but is recorded last, so it goes to the front: the order
    // is that of the calls, not of the clock. R1, the oldest call, drops out, which leaves R2 at
    // the end.
    history = registry.record(run(0));
    ASSERT_EQ(history.size(), 100);
    EXPECT_EQ(history.front().id, u"R0"_qs);
    EXPECT_EQ(history.back().id, u"R2"_qs);
    EXPECT_EQ(registry.loadHistory(), history);
}

TEST_F(PluginRegistryTest, AStoredRecordStaysWithinItsBoundWhateverItsOutput) {
    // Capped output of control bytes, which escaping would make six times longer.
    PluginRunRecord run;
    run.id = u"R1"_qs;
    run.standardOutput = QString(131072, u'\x02');
    run.standardError = QString(131072, u'\x1b');
    const QList<PluginRunRecord> history = registry.record(run);
    ASSERT_EQ(history.size(), 1);
    EXPECT_TRUE(history.front().outputWasTruncated);
    // The returned list is already cut and marked as truncated, so the caller sees the same text
    // now as after the next load.
    EXPECT_EQ(registry.loadHistory(), history);
    // Two stored texts at their maximum plus 1024 bytes for the record's other fields and the JSON
    // around them.
    EXPECT_LE(QFileInfo(registry.historyFilePath()).size(), 2 * maximumStoredTextBytes + 1024);
}

// Times are cut down and not rounded: .9 becomes the second before it. The two dates lose
// different fractions, so a run of 0.2 seconds has a duration of 1.0 once loaded.
TEST_F(PluginRegistryTest, HistoryDatesLoseTheirFractions) {
    PluginRunRecord record = run(1);
    record.startedAt = 1714555800.9;
    record.finishedAt = 1714555801.1;
    registry.record(record);
    const PluginRunRecord loaded = registry.loadHistory()[0];
    EXPECT_EQ(loaded.startedAt, 1714555800.0);
    EXPECT_EQ(loaded.finishedAt, 1714555801.0);
    EXPECT_EQ(loaded.duration(), 1.0);
}

TEST_F(PluginRegistryTest, AutomationStatesAreStoredByPluginThenTrigger) {
    const auto state = [](const char* plugin, const char* trigger) {
        PluginAutomationState s;
        s.pluginID = QString::fromLatin1(plugin);
        s.triggerID = QString::fromLatin1(trigger);
        return s;
    };
    // Passed in the wrong order for both keys, so the loaded list shows that saving or loading
    // sorts by plugin first and by trigger within a plugin.
    registry.saveAutomationStates({state("p2", "t1"), state("p1", "t2"), state("p1", "t1")});
    const QList<PluginAutomationState> loaded = registry.loadAutomationStates();
    ASSERT_EQ(loaded.size(), 3);
    EXPECT_EQ(loaded[0].id(), u"p1:t1"_qs);
    EXPECT_EQ(loaded[1].id(), u"p1:t2"_qs);
    EXPECT_EQ(loaded[2].id(), u"p2:t1"_qs);

    PluginAutomationState full = state("p1", "t1");
    full.enabled = true;
    full.scheduleOverride = PluginAutomationSchedule::weekly({PluginAutomationWeekday::friday}, 18, 30);
    full.nextAttemptAt = 1714555800;
    full.lastOutcome = PluginAutomationOutcome::failed;
    full.consecutiveFailures = 3;
    // Saving replaces the whole list: the three states from before are gone, and this one alone is
    // read back.
    registry.saveAutomationStates({full});
    // Besides the two ids, only the fields set above appear in the file. The time is stored as
    // text in UTC, and the weekday and the outcome as words.
    EXPECT_EQ(contents(registry.automationsFilePath()), QByteArray(R"([
  {
    "consecutiveFailures" : 3,
    "enabled" : true,
    "lastOutcome" : "failed",
    "nextAttemptAt" : "2024-05-01T09:30:00Z",
    "pluginID" : "p1",
    "scheduleOverride" : {
      "hour" : 18,
      "minute" : 30,
      "type" : "weekly",
      "weekdays" : [
        "friday"
      ]
    },
    "triggerID" : "t1"
  }
])"));
    EXPECT_EQ(registry.loadAutomationStates(), QList<PluginAutomationState>{full});
}

TEST_F(PluginRegistryTest, ADamagedFileIsAnErrorAndIsLeftAsItIs) {
    registry.record(run(1));
    QFile file(registry.historyFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Well-formed JSON whose record lacks required fields, so the decoding fails and not the
    // parsing.
    file.write(R"([{"id": "R1"}])");
    file.close();
    const QString failure = failureOf([&] { registry.loadHistory(); });
    EXPECT_TRUE(failure.startsWith(registry.historyFilePath() + u" could not be decoded: "_qs))
        << failure.toStdString();
    // Recording has to read the old history first, so it fails as well. Starting again from an
    // empty list would overwrite runs that might still be recovered by hand.
    EXPECT_THROW(registry.record(run(2)), JsonDecodingError);
    EXPECT_EQ(contents(registry.historyFilePath()), QByteArray(R"([{"id": "R1"}])"));

    ASSERT_TRUE(QDir().mkpath(registry.rootPath()));
    QFile registryFile(registry.registryFilePath());
    ASSERT_TRUE(registryFile.open(QIODevice::WriteOnly));
    // An unfinished object, so here already the parsing fails.
    registryFile.write("{");
    registryFile.close();
    EXPECT_THROW(registry.install(package(u"demo"_qs)), JsonDecodingError);
    // The registry cannot be read, so the install must not leave a package under the id that no
    // record mentions.
    EXPECT_FALSE(QFileInfo::exists(registry.packagesPath() + u"/demo.tools"_qs));
}

TEST_F(PluginRegistryTest, AFolderHoldingThePluginRootIsRefused) {
    // The user picks a folder that happens to hold Tavrine's data: copying it would copy into itself.
    PackageFolder folder(temporary.path(u"data"_qs));
    folder.write(u"run.sh"_qs, "echo hi\n", true);
    folder.writeManifest(minimalManifest());
    QDir().mkpath(registry.rootPath());
    // The first source has the plugin root somewhere below it and the second is the root itself.
    for (const QString& source : {folder.path(), registry.rootPath()}) {
        if (source == registry.rootPath()) {
            // The root is turned into a complete package first, so that its refusal cannot be put
            // down to a missing manifest or script.
            PackageFolder(source).write(u"run.sh"_qs, "echo hi\n", true);
            PackageFolder(source).writeManifest(minimalManifest());
        }
        EXPECT_EQ(failureOf([&] { registry.install(source); }),
                  u"Choose a plugin folder that does not contain Tavrine's plugin directory."_qs);
        EXPECT_FALSE(QFileInfo::exists(registry.packagesPath()));
    }
}

// A file the installer cannot read makes the copy fail partway. Neither a package, a temporary
// copy nor a registry file may remain, and the same install must succeed once the file can be
// read.
TEST_F(PluginRegistryTest, AFailedCopyLeavesNoPartialPackage) {
    const QString source = package(u"demo"_qs);
    PackageFolder(source).write(u"lib/a.txt"_qs, "a");
    PackageFolder(source).write(u"lib/secret.txt"_qs, "cannot be read");
    const QByteArray secret = QFile::encodeName(source + u"/lib/secret.txt"_qs);
    ::chmod(secret.constData(), 0);
    QDir().mkpath(registry.rootPath());
    // The child runs as another user and has to create Packages below the root, so these folders
    // are opened to everyone. Otherwise it would fail on the destination and not on the unreadable
    // source file.
    for (const QString& folder :
         {temporary.path(u"data"_qs), temporary.path(u"data/tavrine"_qs), registry.rootPath()})
        ::chmod(QFile::encodeName(folder).constData(), 0777);

    // Validation reads only the manifest and the files' sizes; the copy is the first to read them.
    const std::string failure = runInChild(
        [&] { return failureOf([&] { registry.install(source); }).toStdString(); }, ChildUser::unprivileged);
    EXPECT_TRUE(failure.starts_with("Could not copy ")) << failure;
    EXPECT_FALSE(QFileInfo::exists(registry.packagesPath() + u"/demo.tools"_qs));
    // Hidden entries are included, because a temporary copy has a name that starts with a dot and
    // an unfiltered look would miss it.
    EXPECT_TRUE(QDir(registry.packagesPath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << "nor a temporary copy";
    EXPECT_FALSE(QFileInfo::exists(registry.registryFilePath()));

    ::chmod(secret.constData(), 0644);
    EXPECT_EQ(registry.install(source).id(), u"demo.tools"_qs);
}

} // namespace
