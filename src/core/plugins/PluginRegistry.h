#pragma once

#include "core/plugins/InstalledPlugin.h"
#include "core/plugins/PluginAutomationState.h"
#include "core/plugins/PluginRunRecord.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavrine {

// The plugin engine's durable state under one folder, the plugin root:
//   registry.json     installed plugins, by name (case-insensitive, the user's locale)
//   history.json      run records, newest first, at most 100
//   automations.json  automation states, by plugin id, then trigger id
//   Packages/<id>/    the managed copy of each installed package
// It keeps nothing in memory: every operation reads the file it needs, changes it and writes it
// back whole (atomically, pretty-printed with sorted keys). A missing file reads as an empty list;
// a damaged one throws and is never repaired. Callers run one operation at a time per root.
class PluginRegistry {
public:
    static constexpr qsizetype maximumHistoryRecords = 100;

    explicit PluginRegistry(QString rootPath);

    // $XDG_DATA_HOME/tavrine/Plugins.
    static QString defaultRootPath();

    const QString& rootPath() const { return rootPath_; }
    QString registryFilePath() const;
    QString historyFilePath() const;
    QString automationsFilePath() const;
    QString packagesPath() const;
    // The plugin's managed copy when it is a folder inside Packages (the registry file could have been
    // edited to point anywhere); none otherwise.
    std::optional<QString> managedCopyFolder(const InstalledPlugin& plugin) const;

    QList<InstalledPlugin> loadPlugins() const;
    // Validates the folder, copies it to Packages/<id>, validates and hashes the copy, and
    // registers it disabled and untrusted with every setting at its default. The copy is made under a
    // temporary name and renamed to the id when whole, so an install that fails or is killed midway
    // leaves no Packages/<id>; what an earlier install left there without a record is removed first.
    InstalledPlugin install(const QString& packagePath) const;
    // Replaces the record with the same plugin id; returns the list in its stored order.
    QList<InstalledPlugin> save(const InstalledPlugin& plugin) const;
    // Re-validates and re-hashes the installed copy. Unchanged, the record comes back as stored and
    // nothing is written; changed, it takes the new manifest and hash, loses trust, approvals and
    // its switch, and its configuration follows the new settings.
    InstalledPlugin refreshIntegrity(const QString& id) const;
    // Deletes the package copy (only below Packages) and the record.
    QList<InstalledPlugin> remove(const QString& id) const;

    QList<PluginRunRecord> loadHistory() const;
    // Adds a finished run at the front, keeping the newest 100, each record in its stored form
    // (storedRunRecord: its texts bounded); returns the list as written.
    QList<PluginRunRecord> record(const PluginRunRecord& run) const;

    QList<PluginAutomationState> loadAutomationStates() const;
    // Replaces the file with the states, sorted by plugin id, then trigger id.
    void saveAutomationStates(const QList<PluginAutomationState>& states) const;

private:
    void savePlugins(QList<InstalledPlugin> plugins) const;
    // Removes the temporary copies that installs which were ended midway left in Packages.
    void removeInstallLeftovers() const;

    QString rootPath_;
};

} // namespace tavrine
