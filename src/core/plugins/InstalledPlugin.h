#pragma once

#include "core/plugins/PluginManifest.h"
#include "core/text/Timestamp.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace tavrine {

class JsonReader;

// The registry's record of one installed plugin: the manifest of its managed copy, where that copy
// lives, its content hash, the user's switches and approvals, and its setting values.
struct InstalledPlugin {
    PluginManifest manifest;
    // The managed copy's folder, below the plugin root's Packages folder.
    QString packagePath;
    // 64 lower-case hexadecimal digits, as last computed.
    QString contentHash;
    bool isEnabled = false;
    bool isTrusted = false;
    // The content hash the user approved; none before the first approval and after a changed
    // package withdrew it.
    std::optional<QString> approvedContentHash;
    // In the order they were declared when approved.
    QList<PluginCapability> approvedCapabilities;
    // Setting values by setting key.
    QMap<QString, QString> configuration;
    Timestamp installedAt = 0;

    const QString& id() const { return manifest.id; }
    // The setting's stored value, or its declared default when none is stored.
    QString settingValue(const PluginSettingDefinition& setting) const;

    // Whether the user's approval covers the package as it is now: trusted, the approved hash is
    // the current one, and every declared capability was approved (in any order). isEnabled takes
    // no part in it.
    bool hasApprovedCurrentCapabilities() const;

    friend bool operator==(const InstalledPlugin&, const InstalledPlugin&) = default;
};

InstalledPlugin decodeInstalledPlugin(const JsonReader& reader);
QJsonObject toJson(const InstalledPlugin& plugin);

} // namespace tavrine
