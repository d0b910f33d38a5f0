#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

namespace tavrine {

class JsonReader;

// How a command's entrypoint is started.
enum class PluginRuntime { shell, python, javascript, executable };
// One kind of access a plugin declares and the user approves.
enum class PluginCapability {
    libraryRead,
    libraryWrite,
    userSelectedFiles,
    network,
    clipboard,
    notifications,
    ai,
    automation
};
// What starts a trigger.
enum class PluginTriggerEvent { manual, appLaunch, libraryChanged, scheduled };
// The kind of a setting's value.
enum class PluginSettingKind { string, boolean, number, choice };

inline constexpr std::array<PluginRuntime, 4> allPluginRuntimes{
    PluginRuntime::shell, PluginRuntime::python, PluginRuntime::javascript, PluginRuntime::executable};
inline constexpr std::array<PluginCapability, 8> allPluginCapabilities{
    PluginCapability::libraryRead, PluginCapability::libraryWrite, PluginCapability::userSelectedFiles,
    PluginCapability::network,     PluginCapability::clipboard,    PluginCapability::notifications,
    PluginCapability::ai,          PluginCapability::automation};
inline constexpr std::array<PluginTriggerEvent, 4> allPluginTriggerEvents{
    PluginTriggerEvent::manual, PluginTriggerEvent::appLaunch, PluginTriggerEvent::libraryChanged,
    PluginTriggerEvent::scheduled};
inline constexpr std::array<PluginSettingKind, 4> allPluginSettingKinds{
    PluginSettingKind::string, PluginSettingKind::boolean, PluginSettingKind::number,
    PluginSettingKind::choice};

// Raw values ("shell", "library.read", "app-launch", "choice"); the FromRaw functions match them
// exactly and case-sensitively and give none for anything else.
QString rawValue(PluginRuntime runtime);
QString rawValue(PluginCapability capability);
QString rawValue(PluginTriggerEvent event);
QString rawValue(PluginSettingKind kind);
std::optional<PluginRuntime> pluginRuntimeFromRaw(QStringView raw);
std::optional<PluginCapability> pluginCapabilityFromRaw(QStringView raw);
std::optional<PluginTriggerEvent> pluginTriggerEventFromRaw(QStringView raw);
std::optional<PluginSettingKind> pluginSettingKindFromRaw(QStringView raw);

// "Shell", "Read library", "App launch".
QString title(PluginRuntime runtime);
QString title(PluginCapability capability);
QString title(PluginTriggerEvent event);
// "Receives the active Tavrine library path."
QString summary(PluginCapability capability);

// Texts of the four records compare by canonical equivalence: "é" equals "e\u0301".

// One runnable command; its identity is its id.
struct PluginCommand {
    QString id;
    QString title;
    QString detail;
    PluginRuntime runtime = PluginRuntime::shell;
    // Relative to the package root.
    QString entrypoint;
    // Passed to the process after the entrypoint, one argument each; no shell parses them.
    QStringList arguments;
    qint64 timeoutSeconds = 60;

    friend bool operator==(const PluginCommand& a, const PluginCommand& b);
};

// One user setting; its identity is its key.
struct PluginSettingDefinition {
    QString key;
    QString title;
    QString detail;
    PluginSettingKind kind = PluginSettingKind::string;
    // Always text: "true"/"false", a number's text, or one of the choices.
    QString defaultValue;
    QStringList choices;
    bool isRequired = false;

    friend bool operator==(const PluginSettingDefinition& a, const PluginSettingDefinition& b);
};

// One trigger; its identity is its id.
struct PluginTriggerDefinition {
    QString id;
    QString title;
    PluginTriggerEvent event = PluginTriggerEvent::manual;
    QString commandID;
    // The schedule expression of a scheduled trigger.
    std::optional<QString> schedule;
    // Wait after app launch before an app-launch trigger runs.
    qint64 delaySeconds = 0;
    // Quiet period after a library change before a library-changed trigger runs.
    qint64 debounceSeconds = 30;

    // An absent id becomes "<event raw value>.<commandID>" (an empty one stays empty); an empty
    // title becomes the event's title.
    static PluginTriggerDefinition make(const std::optional<QString>& id, const QString& title,
                                        PluginTriggerEvent event, const QString& commandID,
                                        const std::optional<QString>& schedule, qint64 delaySeconds,
                                        qint64 debounceSeconds);

    friend bool operator==(const PluginTriggerDefinition& a, const PluginTriggerDefinition& b);
};

// The decoded manifest, "tavrine-plugin.json" at the root of a package.
struct PluginManifest {
    static inline const QString filename = QStringLiteral("tavrine-plugin.json");

    qint64 apiVersion = 1;
    QString id;
    QString name;
    QString version;
    QString author;
    QString description;
    QList<PluginCommand> commands;
    QList<PluginCapability> capabilities;
    QList<PluginSettingDefinition> settings;
    QList<PluginTriggerDefinition> triggers;

    friend bool operator==(const PluginManifest& a, const PluginManifest& b);
};

// Decodes a manifest object, filling in the defaults of missing or null optional keys; throws
// JsonDecodingError at the first problem, in the order the keys are read.
PluginManifest decodePluginManifest(const JsonReader& reader);
// The manifest file's bytes; text that is not a JSON object throws JsonDecodingError too.
PluginManifest decodePluginManifest(const QByteArray& bytes);
// Every field, defaults included; a trigger without a schedule has no "schedule" key.
QJsonObject toJson(const PluginManifest& manifest);

} // namespace tavrine
