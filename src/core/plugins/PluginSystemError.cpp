/*
 * Turns each kind of plugin failure into one error value with three parts: a kind to branch on, a
 * payload holding the value at fault if there is one, and a sentence to show. The constructor is
 * private, so errors come from the static factories, and the sentence goes to the Error base.
 * Comparison looks at kind and payload, so the wording around a payload can change without
 * changing which errors are equal. Where the payload is the sentence itself, the wording does take
 * part.
 */
#include "core/plugins/PluginSystemError.h"

namespace tavrine {

// Not explicit, which is what lets the factories return a braced list. The payload arrives by
// value and is moved, so its string is not copied a second time.
PluginSystemError::PluginSystemError(Kind kind, Payload payload, const QString& description)
    : Error(description)
    , kind_(kind)
    , payload_(std::move(payload)) {}

PluginSystemError PluginSystemError::malformedManifest(const QString& detail) {
    return {Kind::malformedManifest, detail, u"The plugin manifest is invalid: "_qs + detail};
}

// The payload is the number, so errors for versions 2 and 3 are unequal and a caller can read the
// version without parsing the sentence.
PluginSystemError PluginSystemError::unsupportedAPIVersion(qint64 version) {
    return {Kind::unsupportedAPIVersion, version,
            u"Plugin API version "_qs + QString::number(version) + u" is not supported."_qs};
}

// The value opens the sentence, so it has to read as its subject.
PluginSystemError PluginSystemError::invalidIdentifier(const QString& labelledValue) {
    return {Kind::invalidIdentifier, labelledValue, labelledValue + u" is not a valid plugin identifier."_qs};
}

PluginSystemError PluginSystemError::invalidManifest(const QString& sentence) {
    return {Kind::invalidManifest, sentence, sentence};
}

PluginSystemError PluginSystemError::invalidEntrypoint(const QString& entrypoint) {
    return {Kind::invalidEntrypoint, entrypoint,
            u"The plugin entrypoint is invalid or missing: "_qs + entrypoint};
}

PluginSystemError PluginSystemError::symbolicLinksNotAllowed(const QString& name) {
    return {Kind::symbolicLinksNotAllowed, name,
            u"Plugin packages cannot contain symbolic links: "_qs + name};
}

PluginSystemError PluginSystemError::alreadyInstalled(const QString& pluginID) {
    return {Kind::alreadyInstalled, pluginID,
            pluginID + u" is already installed. Remove it before installing another copy."_qs};
}

PluginSystemError PluginSystemError::notInstalled(const QString& pluginID) {
    return {Kind::notInstalled, pluginID, u"Plugin "_qs + pluginID + u" is not installed."_qs};
}

PluginSystemError PluginSystemError::commandNotFound(const QString& commandID) {
    return {Kind::commandNotFound, commandID, u"Plugin command "_qs + commandID + u" was not found."_qs};
}

PluginSystemError PluginSystemError::runtimeUnavailable(const QString& runtime) {
    return {Kind::runtimeUnavailable, runtime,
            u"The "_qs + runtime + u" runtime is not available on this computer."_qs};
}

PluginSystemError PluginSystemError::executionFailed(const QString& sentence) {
    return {Kind::executionFailed, sentence, sentence};
}

// The empty braces select the variant's first alternative, std::monostate. Asking such a payload
// for a QString or a number fails, and two of these errors are equal as soon as their kinds match.
PluginSystemError PluginSystemError::engineDisabled() {
    return {Kind::engineDisabled,
            {},
            u"Turn on the Plugin Engine in Settings before using plugins or automations."_qs};
}

PluginSystemError PluginSystemError::manifestMissing() {
    return {Kind::manifestMissing, {}, u"The folder does not contain tavrine-plugin.json."_qs};
}

// The limit is literal text here, tied to no constant: a change of the limit must change this
// sentence too.
PluginSystemError PluginSystemError::manifestTooLarge() {
    return {Kind::manifestTooLarge, {}, u"The plugin manifest is larger than 256 KB."_qs};
}

PluginSystemError PluginSystemError::packageTooLarge() {
    return {Kind::packageTooLarge, {}, u"The plugin package is larger than 25 MB."_qs};
}

PluginSystemError PluginSystemError::packageHasTooManyFiles() {
    return {
        Kind::packageHasTooManyFiles, {}, u"The plugin package has more than 10,000 files and folders."_qs};
}

PluginSystemError PluginSystemError::packageTooDeep() {
    return {Kind::packageTooDeep, {}, u"The plugin package has folders nested more than 32 deep."_qs};
}

PluginSystemError PluginSystemError::notEnabled() {
    return {Kind::notEnabled, {}, u"Enable this plugin before running it."_qs};
}

PluginSystemError PluginSystemError::permissionsNotApproved() {
    return {Kind::permissionsNotApproved,
            {},
            u"Review and approve this plugin's declared access before running it."_qs};
}

} // namespace tavrine
