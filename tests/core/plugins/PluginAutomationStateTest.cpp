/*
 * Checks the stored state of an automation: what its constructor normalises, what its JSON form
 * holds and what decoding refuses. States are written with toJson and read back through the
 * decoded() helper, and the shared object "fresh" is the smallest valid JSON, which tests copy and
 * then spoil in one place. The last test ties run statuses to automation outcomes through their
 * raw names.
 */
#include "core/plugins/PluginAutomationState.h"
#include "core/plugins/JsonReader.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

PluginAutomationState decoded(const QJsonObject& json) {
    return decodePluginAutomationState(JsonReader(json, QString()));
}

// These four keys are written even for a default state. Optional fields are left out while empty,
// not written as null.
const QJsonObject fresh{{u"pluginID"_qs, u"demo.tools"_qs},
                        {u"triggerID"_qs, u"nightly"_qs},
                        {u"enabled"_qs, false},
                        {u"consecutiveFailures"_qs, 0}};

TEST(PluginAutomationStateTest, TheInitializerNeverStoresANegativeCount) {
    // The constructor raises -3 to 0. Decoding does not go through that rule: the stored -3 below
    // comes back as it is.
    const PluginAutomationState state(u"demo.tools"_qs, u"nightly"_qs, false, std::nullopt, std::nullopt,
                                      std::nullopt, std::nullopt, std::nullopt, std::nullopt, -3);
    EXPECT_EQ(state.consecutiveFailures, 0);
    EXPECT_EQ(state.id(), u"demo.tools:nightly"_qs);
    QJsonObject stored = fresh;
    stored.insert(u"consecutiveFailures"_qs, -3);
    EXPECT_EQ(decoded(stored).consecutiveFailures, -3);
}

TEST(PluginAutomationStateTest, AFreshStateWritesOnlyItsRequiredKeys) {
    PluginAutomationState state;
    state.pluginID = u"demo.tools"_qs;
    state.triggerID = u"nightly"_qs;
    EXPECT_EQ(toJson(state), fresh);
    EXPECT_EQ(decoded(fresh), state);
}

TEST(PluginAutomationStateTest, EveryFieldRoundTrips) {
    // The three times differ so that one read under another's key would show. They are whole
    // seconds, because a fraction would not survive the JSON form.
    const PluginAutomationState state(u"demo.tools"_qs, u"nightly"_qs, true,
                                      PluginAutomationSchedule::daily(3, 15), 1714555800, 1714555860,
                                      1714555830, PluginAutomationOutcome::timedOut, u"Took too long"_qs, 2);
    EXPECT_EQ(decoded(toJson(state)), state);
    // The stored spelling has a hyphen, unlike the enumerator; renaming it would make saved states
    // unreadable.
    EXPECT_EQ(toJson(state).value(u"lastOutcome"_qs).toString(), u"timed-out"_qs);
}

TEST(PluginAutomationStateTest, DatesKeepWholeSeconds) {
    PluginAutomationState state;
    state.nextAttemptAt = 1714555800.0;
    EXPECT_EQ(decoded(toJson(state)).nextAttemptAt, 1714555800.0);
    // The .4 is lost on the way through JSON, so code must not compare a reloaded time with the
    // exact one it saved.
    state.nextAttemptAt = 1714555800.4;
    EXPECT_EQ(decoded(toJson(state)).nextAttemptAt, 1714555800.0);
}

TEST(PluginAutomationStateTest, DecodingIsStrict) {
    QJsonObject noEnabled = fresh;
    noEnabled.remove(u"enabled"_qs);
    EXPECT_THROW(decoded(noEnabled), JsonDecodingError);

    // For an optional key, null means the same as leaving it out, while a missing required key
    // throws.
    QJsonObject nullOutcome = fresh;
    nullOutcome.insert(u"lastOutcome"_qs, QJsonValue::Null);
    EXPECT_EQ(decoded(nullOutcome).lastOutcome, std::nullopt);

    QJsonObject outcome = fresh;
    outcome.insert(u"lastOutcome"_qs, u"timed-out"_qs);
    EXPECT_EQ(decoded(outcome).lastOutcome, PluginAutomationOutcome::timedOut);
    // The enumerator's own spelling is no accepted alias for "timed-out".
    outcome.insert(u"lastOutcome"_qs, u"timedOut"_qs);
    EXPECT_THROW(decoded(outcome), JsonDecodingError);

    QJsonObject badSchedule = fresh;
    // Two minutes is below the limit of five, so the schedule's factory refuses it inside the
    // state's decoder.
    badSchedule.insert(u"scheduleOverride"_qs,
                       QJsonObject{{u"type"_qs, u"interval"_qs}, {u"intervalMinutes"_qs, 2}});
    try {
        decoded(badSchedule);
        FAIL() << "decoded";
    } catch (const JsonDecodingError& error) {
        EXPECT_EQ(error.kind(), JsonDecodingError::Kind::dataCorrupted);
        EXPECT_EQ(error.detail(), u"Intervals must be between 5 minutes and 30 days."_qs);
        // The path is the key within the state, which shows that the nested reader extends the
        // path it was given.
        EXPECT_EQ(error.codingPath(), u"scheduleOverride"_qs);
        EXPECT_EQ(error.underlyingError(), PluginAutomationScheduleError::intervalOutOfRange(2));
    }
}

TEST(PluginAutomationOutcomeTest, MapsRunStatusesByName) {
    EXPECT_EQ(pluginAutomationOutcome(PluginRunStatus::skipped), PluginAutomationOutcome::skipped);
    EXPECT_EQ(pluginAutomationOutcome(PluginRunStatus::blocked), PluginAutomationOutcome::blocked);
    // Covers the full list of statuses, so a new run status needs an outcome with the same raw
    // name.
    for (const PluginRunStatus status : allPluginRunStatuses)
        EXPECT_EQ(rawValue(pluginAutomationOutcome(status)), rawValue(status));
    EXPECT_EQ(pluginAutomationOutcomeFromRaw(u"skipped"), PluginAutomationOutcome::skipped);
    EXPECT_EQ(pluginAutomationOutcomeFromRaw(u"Skipped"), std::nullopt);
}

} // namespace
