/*
 * Gives each refusal of the job ledger a kind and a finished English sentence. The factories are
 * the way in, since the constructor is private; it passes the sentence to Error as the description
 * and keeps the kind, so a caller can branch on the kind without parsing text.
 */
#include "core/plugins/PluginJobStoreError.h"

namespace tavrine {

PluginJobStoreError::PluginJobStoreError(Kind kind, const QString& description)
    : Error(description)
    , kind_(kind) {}

PluginJobStoreError PluginJobStoreError::invalidRecord(const QString& sentence) {
    return {Kind::invalidRecord, sentence};
}

PluginJobStoreError PluginJobStoreError::jobNotFound(const QString& jobID) {
    return {Kind::jobNotFound, u"Plugin job "_qs + jobID + u" was not found."_qs};
}

PluginJobStoreError PluginJobStoreError::invalidTransition(const QString& jobID, PluginJobStatus from,
                                                           PluginJobStatus to) {
    // Both statuses appear as raw values, the same spelling rawValue() gives elsewhere.
    return {Kind::invalidTransition, u"Plugin job "_qs + jobID + u" cannot move from "_qs + rawValue(from) +
                                         u" to "_qs + rawValue(to) + u"."_qs};
}

PluginJobStoreError PluginJobStoreError::invalidStoredValue(const QString& column, const QString& value) {
    return {Kind::invalidStoredValue,
            u"Plugin job data contains an invalid "_qs + column + u" value: "_qs + value + u"."_qs};
}

} // namespace tavrine
