/*
 * Turns the record of an installed plugin into JSON and back, and answers questions about its
 * settings and approval. Both directions must use the same keys, and the manifest is converted by
 * its own pair of functions.
 */
#include "core/plugins/InstalledPlugin.h"

#include "core/plugins/JsonReader.h"

#include <QJsonArray>

namespace tavrine {

QString InstalledPlugin::settingValue(const PluginSettingDefinition& setting) const {
    // A stored empty string counts as a value; the default is used only when the key is absent.
    return configuration.value(setting.key, setting.defaultValue);
}

bool InstalledPlugin::hasApprovedCurrentCapabilities() const {
    // An empty content hash fails even if the approved one is empty too, and the optional is
    // tested before it is dereferenced.
    if (!isTrusted || contentHash.isEmpty() || !approvedContentHash || *approvedContentHash != contentHash)
        return false;
    // Extra approvals do no harm: with A declared and A and B approved the check passes, with A
    // and B declared and only A approved it fails. A plugin declaring none passes.
    for (const PluginCapability capability : manifest.capabilities)
        if (!approvedCapabilities.contains(capability))
            return false;
    return true;
}

InstalledPlugin decodeInstalledPlugin(const JsonReader& reader) {
    InstalledPlugin plugin;
    plugin.manifest = decodePluginManifest(reader.object(u"manifest"));
    plugin.packagePath = reader.string(u"packagePath");
    plugin.contentHash = reader.string(u"contentHash");
    plugin.isEnabled = reader.boolean(u"isEnabled");
    plugin.isTrusted = reader.boolean(u"isTrusted");
    plugin.approvedContentHash = reader.optionalString(u"approvedContentHash");
    plugin.approvedCapabilities = reader.enumerationList(u"approvedCapabilities", pluginCapabilityFromRaw);
    plugin.configuration = reader.stringMap(u"configuration");
    plugin.installedAt = reader.date(u"installedAt");
    return plugin;
}

QJsonObject toJson(const InstalledPlugin& plugin) {
    QJsonArray approved;
    // Appended in list order, so the order of approval survives being saved.
    for (const PluginCapability capability : plugin.approvedCapabilities)
        approved.append(rawValue(capability));
    QJsonObject configuration;
    for (auto it = plugin.configuration.begin(); it != plugin.configuration.end(); ++it)
        configuration.insert(it.key(), it.value());
    QJsonObject object{
        {u"manifest"_qs, toJson(plugin.manifest)}, {u"packagePath"_qs, plugin.packagePath},
        {u"contentHash"_qs, plugin.contentHash},   {u"isEnabled"_qs, plugin.isEnabled},
        {u"isTrusted"_qs, plugin.isTrusted},       {u"approvedCapabilities"_qs, approved},
        {u"configuration"_qs, configuration},      {u"installedAt"_qs, time::iso8601(plugin.installedAt)}};
    // Without an approval the key is left out instead of written as null; decoding reads it as
    // optional.
    if (plugin.approvedContentHash)
        object.insert(u"approvedContentHash"_qs, *plugin.approvedContentHash);
    return object;
}

} // namespace tavrine
