#pragma once

#include "core/Error.h"

#include <QString>

#include <variant>

namespace tavrine {

// The plugin engine's error: what went wrong with a package, the registry, a run or the engine.
class PluginSystemError : public Error {
public:
    enum class Kind {
        malformedManifest,
        unsupportedAPIVersion,
        invalidIdentifier,
        invalidManifest,
        invalidEntrypoint,
        symbolicLinksNotAllowed,
        alreadyInstalled,
        notInstalled,
        commandNotFound,
        runtimeUnavailable,
        executionFailed,
        engineDisabled,
        manifestMissing,
        manifestTooLarge,
        packageTooLarge,
        notEnabled,
        permissionsNotApproved,
        packageHasTooManyFiles,
        packageTooDeep,
    };
    using Payload = std::variant<std::monostate, QString, qint64>;

    // The decoder's description of what is wrong with the manifest.
    static PluginSystemError malformedManifest(const QString& detail);
    static PluginSystemError unsupportedAPIVersion(qint64 version);
    // The label and the quoted value: Command identifier “Run”.
    static PluginSystemError invalidIdentifier(const QString& labelledValue);
    // A finished sentence, shown as it is.
    static PluginSystemError invalidManifest(const QString& sentence);
    static PluginSystemError invalidEntrypoint(const QString& entrypoint);
    static PluginSystemError symbolicLinksNotAllowed(const QString& name);
    static PluginSystemError alreadyInstalled(const QString& pluginID);
    static PluginSystemError notInstalled(const QString& pluginID);
    static PluginSystemError commandNotFound(const QString& commandID);
    static PluginSystemError runtimeUnavailable(const QString& runtime);
    // A finished sentence, shown as it is.
    static PluginSystemError executionFailed(const QString& sentence);
    static PluginSystemError engineDisabled();
    static PluginSystemError manifestMissing();
    static PluginSystemError manifestTooLarge();
    static PluginSystemError packageTooLarge();
    static PluginSystemError packageHasTooManyFiles();
    static PluginSystemError packageTooDeep();
    static PluginSystemError notEnabled();
    static PluginSystemError permissionsNotApproved();

    Kind kind() const { return kind_; }
    const Payload& payload() const { return payload_; }

    friend bool operator==(const PluginSystemError& a, const PluginSystemError& b) {
        return a.kind_ == b.kind_ && a.payload_ == b.payload_;
    }

private:
    PluginSystemError(Kind kind, Payload payload, const QString& description);

    Kind kind_;
    Payload payload_;
};

} // namespace tavrine
