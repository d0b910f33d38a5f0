/*
 * Converts automation outcomes and the stored state of an automation to and from the forms they
 * are saved in. Outcomes travel as raw text, with rawValue() as the one place that spells them;
 * the reverse lookup, the decoder and the encoder all go through it. A state is read field by
 * field from a JsonReader and written back as an object that leaves out whatever is not set.
 */
#include "core/plugins/PluginAutomationState.h"

#include "core/plugins/JsonReader.h"

#include <algorithm>

namespace tavrine {

QString rawValue(PluginAutomationOutcome outcome) {
    switch (outcome) {
    case PluginAutomationOutcome::succeeded:
        return u"succeeded"_qs;
    case PluginAutomationOutcome::failed:
        return u"failed"_qs;
    case PluginAutomationOutcome::timedOut:
        return u"timed-out"_qs;
    case PluginAutomationOutcome::cancelled:
        return u"cancelled"_qs;
    case PluginAutomationOutcome::blocked:
        return u"blocked"_qs;
    case PluginAutomationOutcome::skipped:
        return u"skipped"_qs;
    }
    // Reached only by a value outside the enumerators, which gives a null string.
    return {};
}

// Encodes each outcome and compares, so a new spelling in rawValue() is recognised here without a
// second table. The match is exact: "timed-out" is found, "timedOut" gives none.
std::optional<PluginAutomationOutcome> pluginAutomationOutcomeFromRaw(QStringView raw) {
    for (const PluginAutomationOutcome outcome : allPluginAutomationOutcomes)
        if (raw == rawValue(outcome))
            return outcome;
    return std::nullopt;
}

PluginAutomationOutcome pluginAutomationOutcome(PluginRunStatus status) {
    switch (status) {
    case PluginRunStatus::succeeded:
        return PluginAutomationOutcome::succeeded;
    case PluginRunStatus::failed:
        return PluginAutomationOutcome::failed;
    case PluginRunStatus::timedOut:
        return PluginAutomationOutcome::timedOut;
    case PluginRunStatus::cancelled:
        return PluginAutomationOutcome::cancelled;
    case PluginRunStatus::skipped:
        return PluginAutomationOutcome::skipped;
    case PluginRunStatus::blocked:
        return PluginAutomationOutcome::blocked;
    }
    // A status outside the listed cases counts as a failure, so it can't pass for a success.
    return PluginAutomationOutcome::failed;
}

// Only this constructor clamps the failure count: -3 becomes 0, while 2 stays 2. Assigning the
// public field later is not checked.
PluginAutomationState::PluginAutomationState(QString pluginID_, QString triggerID_, bool enabled_,
                                             std::optional<PluginAutomationSchedule> scheduleOverride_,
                                             std::optional<Timestamp> lastAttemptAt_,
                                             std::optional<Timestamp> nextAttemptAt_,
                                             std::optional<Timestamp> lastRunAt_,
                                             std::optional<PluginAutomationOutcome> lastOutcome_,
                                             std::optional<QString> lastMessage_, qint64 consecutiveFailures_)
    : pluginID(std::move(pluginID_))
    , triggerID(std::move(triggerID_))
    , enabled(enabled_)
    , scheduleOverride(std::move(scheduleOverride_))
    , lastAttemptAt(lastAttemptAt_)
    , nextAttemptAt(nextAttemptAt_)
    , lastRunAt(lastRunAt_)
    , lastOutcome(lastOutcome_)
    , lastMessage(std::move(lastMessage_))
    , consecutiveFailures(std::max<qint64>(consecutiveFailures_, 0)) {}

PluginAutomationState decodePluginAutomationState(const JsonReader& reader) {
    // Filling a default-constructed state bypasses the clamping constructor, which is why a stored
    // count of -2 comes back as -2.
    PluginAutomationState state;
    state.pluginID = reader.string(u"pluginID");
    state.triggerID = reader.string(u"triggerID");
    state.enabled = reader.boolean(u"enabled");
    // Without an override the field stays empty. One that is present must pass the schedule's own
    // checks: an interval of 3 minutes, below the minimum of 5, throws and no state is returned.
    if (const std::optional<JsonReader> schedule = reader.optionalObject(u"scheduleOverride"))
        state.scheduleOverride = decodePluginAutomationSchedule(*schedule);
    state.lastAttemptAt = reader.optionalDate(u"lastAttemptAt");
    state.nextAttemptAt = reader.optionalDate(u"nextAttemptAt");
    state.lastRunAt = reader.optionalDate(u"lastRunAt");
    state.lastOutcome = reader.optionalEnumeration(u"lastOutcome", pluginAutomationOutcomeFromRaw);
    state.lastMessage = reader.optionalString(u"lastMessage");
    state.consecutiveFailures = reader.integer(u"consecutiveFailures");
    return state;
}

// The four plain fields are always written. An optional without a value gets no key at all, rather
// than a null, and the decoder reads these same keys as optional.
QJsonObject toJson(const PluginAutomationState& state) {
    QJsonObject object{{u"pluginID"_qs, state.pluginID},
                       {u"triggerID"_qs, state.triggerID},
                       {u"enabled"_qs, state.enabled},
                       {u"consecutiveFailures"_qs, state.consecutiveFailures}};
    if (state.scheduleOverride)
        object.insert(u"scheduleOverride"_qs, toJson(*state.scheduleOverride));
    if (state.lastAttemptAt)
        object.insert(u"lastAttemptAt"_qs, time::iso8601(*state.lastAttemptAt));
    if (state.nextAttemptAt)
        object.insert(u"nextAttemptAt"_qs, time::iso8601(*state.nextAttemptAt));
    if (state.lastRunAt)
        object.insert(u"lastRunAt"_qs, time::iso8601(*state.lastRunAt));
    if (state.lastOutcome)
        object.insert(u"lastOutcome"_qs, rawValue(*state.lastOutcome));
    // The test is for presence, not content, so a message that is set but empty still gets its
    // key.
    if (state.lastMessage)
        object.insert(u"lastMessage"_qs, *state.lastMessage);
    return object;
}

} // namespace tavrine
