/*
 * Checks how schedules are read, built, shown and stored. Text goes through Schedule::parse and
 * comes back as display text or as a ScheduleError; the factories are called directly to see which
 * error wins when several apply; JSON goes through toJson and decodePluginAutomationSchedule. A
 * round-trip test joins the three by sending a wide set of schedules through both text and JSON.
 * Decoding errors wrap the same ScheduleError values that the factories throw, so the tables
 * compare against those values.
 */
#include "core/plugins/PluginAutomationSchedule.h"
#include "core/plugins/JsonDecodingError.h"
#include "core/plugins/JsonReader.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace tavrine;

namespace {

using Schedule = PluginAutomationSchedule;
using ScheduleError = PluginAutomationScheduleError;
using W = PluginAutomationWeekday;

// One of the two optionals is set in each row, which accepts() and refuses() see to. The test
// reads the one that matches what parse did, and fails when that one is empty.
struct ParseCase {
    const char* expression;
    // The display text of the parsed schedule, or the error it gives.
    std::optional<QString> formatted;
    std::optional<ScheduleError> error;
};

// The table passes no name function, so its tests are numbered by position. This text is what ties
// a failing number back to its expression.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.expression;
}

ParseCase accepts(const char* expression, const QString& formatted) {
    return {expression, formatted, std::nullopt};
}
ParseCase refuses(const char* expression, const ScheduleError& error) {
    return {expression, std::nullopt, error};
}

class ScheduleGrammarTest : public ::testing::TestWithParam<ParseCase> {};

// An exception of another type is not caught here, and GoogleTest reports it as a failure of the
// row.
TEST_P(ScheduleGrammarTest, ParsesOrNamesTheProblem) {
    const ParseCase& c = GetParam();
    const QString expression = QString::fromUtf8(c.expression);
    try {
        const Schedule schedule = Schedule::parse(expression);
        // The ASSERT guards the dereference below and, when a row expected an error, shows what
        // the text was taken for.
        ASSERT_TRUE(c.formatted) << "parsed as " << schedule.formatted().toStdString();
        EXPECT_EQ(schedule.formatted(), *c.formatted);
    } catch (const ScheduleError& error) {
        ASSERT_TRUE(c.error) << "refused: " << error.description().toStdString();
        EXPECT_EQ(error, *c.error) << error.description().toStdString();
        // Equality compares the error and the value it carries; the wording is checked on its own
        // so that two equal errors cannot differ in their message.
        EXPECT_EQ(error.description(), c.error->description());
    }
}

// Intervals are turned into minutes before the range check: 31 days are 44640, above the 43200
// allowed. 99999999999999999999 does not fit 64 bits and is a format error, while 9999999999999999
// days can be read but overflows when multiplied by 1440, so the range error carries no number. In
// weekly texts an empty entry or unknown day is reported before a bad time, and a bad time before
// a repeated day. The last " at " splits days from time, which leaves "monday at 9:00" as a day
// name.
INSTANTIATE_TEST_SUITE_P(
    Expressions, ScheduleGrammarTest,
    ::testing::Values(
        refuses("", ScheduleError::empty()), refuses(" \n\t ", ScheduleError::empty()),
        accepts("every 5 minutes", u"Every 5 minutes"_qs), accepts("every 30 days", u"Every 30 days"_qs),
        refuses("every 4 minutes", ScheduleError::intervalOutOfRange(4)),
        refuses("every 0 minutes", ScheduleError::intervalOutOfRange(0)),
        refuses("every 31 days", ScheduleError::intervalOutOfRange(44640)),
        refuses("every 721 hours", ScheduleError::intervalOutOfRange(43260)),
        accepts("every 15m", u"Every 15 minutes"_qs), accepts("every 15 m", u"Every 15 minutes"_qs),
        accepts("every 15 mins", u"Every 15 minutes"_qs), accepts("EVERY 15 MINUTES", u"Every 15 minutes"_qs),
        accepts("  every\t15 \n minutes \n", u"Every 15 minutes"_qs),
        accepts("every 2 h", u"Every 2 hours"_qs), accepts("every 1 d", u"Every 1 day"_qs),
        accepts("every 90 min", u"Every 90 minutes"_qs), accepts("every 60 minutes", u"Every 1 hour"_qs),
        accepts("every 360 minutes", u"Every 6 hours"_qs), accepts("every 1440 minutes", u"Every 1 day"_qs),
        accepts("every 0005 minutes", u"Every 5 minutes"_qs),
        refuses("every", ScheduleError::invalidFormat()), refuses("every 15", ScheduleError::invalidFormat()),
        refuses("every minute", ScheduleError::invalidFormat()),
        refuses("every +5 minutes", ScheduleError::invalidFormat()),
        refuses("every 2 weeks", ScheduleError::invalidFormat()),
        refuses("every 1.5 hours", ScheduleError::invalidFormat()),
        refuses("hourly", ScheduleError::invalidFormat()),
        refuses("every \u0665 minutes", ScheduleError::invalidFormat()),
        refuses("every 99999999999999999999 minutes", ScheduleError::invalidFormat()),
        refuses("every 9999999999999999 days", ScheduleError::intervalOutOfRange(std::nullopt)),
        accepts("daily at 7:05", u"Daily at 07:05"_qs), accepts("daily at 09:30", u"Daily at 09:30"_qs),
        accepts("daily at +9:30", u"Daily at 09:30"_qs), accepts("daily at 9:-0", u"Daily at 09:00"_qs),
        accepts("Daily At 0:00", u"Daily at 00:00"_qs), accepts("daily at 23:59", u"Daily at 23:59"_qs),
        refuses("daily at 9:5", ScheduleError::invalidTime(u"9:5"_qs)),
        refuses("daily at 009:30", ScheduleError::invalidTime(u"009:30"_qs)),
        refuses("daily at 24:00", ScheduleError::invalidTime(u"24:00"_qs)),
        refuses("Daily at 25:00", ScheduleError::invalidTime(u"25:00"_qs)),
        refuses("daily at 12:60", ScheduleError::invalidTime(u"12:60"_qs)),
        refuses("daily at 9", ScheduleError::invalidTime(u"9"_qs)),
        refuses("daily at 9:30 PM", ScheduleError::invalidTime(u"9:30 pm"_qs)),
        refuses("daily at 9:30:00", ScheduleError::invalidTime(u"9:30:00"_qs)),
        refuses("daily at 9.30", ScheduleError::invalidTime(u"9.30"_qs)),
        refuses("daily at 9 : 30", ScheduleError::invalidTime(u"9 : 30"_qs)),
        refuses("daily 9:30", ScheduleError::invalidFormat()),
        accepts("weekly on mon, wed & fri at 8:00", u"Weekly on Monday, Wednesday and Friday at 08:00"_qs),
        accepts("weekly on friday and monday at 9:00", u"Weekly on Monday and Friday at 09:00"_qs),
        accepts("weekly on Sunday at 18:00", u"Weekly on Sunday at 18:00"_qs),
        accepts("weekly on tues, weds, thurs, sat and sun at 7:00",
                u"Weekly on Tuesday, Wednesday, Thursday, Saturday and Sunday at 07:00"_qs),
        refuses("weekly on monday and mon at 9:00", ScheduleError::duplicateWeekday(W::monday)),
        refuses("weekly on monday, at 9:00", ScheduleError::weekdaysRequired()),
        refuses("weekly on , funday at 9:00", ScheduleError::weekdaysRequired()),
        refuses("weekly on monday 9:00", ScheduleError::invalidFormat()),
        refuses("weekly on at 9:00", ScheduleError::invalidFormat()),
        refuses("weekly on funday at 25:00", ScheduleError::invalidWeekday(u"funday"_qs)),
        refuses("weekly on monday at 25:00", ScheduleError::invalidTime(u"25:00"_qs)),
        refuses("weekly on monday and monday at 25:00", ScheduleError::invalidTime(u"25:00"_qs)),
        refuses("weekly on monday at 9:00 at 10:00", ScheduleError::invalidWeekday(u"monday at 9:00"_qs))));

// These texts are compared word for word, curly quotes included, so a change of wording has to be
// made here too.
TEST(ScheduleErrorTest, MessagesQuoteTheUsersText) {
    EXPECT_EQ(ScheduleError::invalidTime(u"25:00"_qs).description(),
              u"\u201C25:00\u201D is not a valid local time. Use a 24-hour time such as 09:30."_qs);
    EXPECT_EQ(ScheduleError::invalidWeekday(u"funday"_qs).description(),
              u"\u201Cfunday\u201D is not a recognised weekday."_qs);
    EXPECT_EQ(ScheduleError::duplicateWeekday(W::monday).description(),
              u"Monday is listed more than once."_qs);
    EXPECT_EQ(ScheduleError::intervalOutOfRange(4).description(),
              u"Intervals must be between 5 minutes and 30 days."_qs);
    EXPECT_EQ(ScheduleError::invalidFormat().description(),
              u"Use \u201Cevery 15 minutes\u201D, \u201Cdaily at 09:00\u201D, or \u201Cweekly on Monday and "
              u"Friday at 09:00\u201D."_qs);
    EXPECT_EQ(ScheduleError::weekdaysRequired().description(), u"Choose at least one weekday."_qs);
    // The message for 4 minutes does not mention the 4, so equality is what tells one refused
    // number from another, or from none.
    EXPECT_NE(ScheduleError::intervalOutOfRange(4), ScheduleError::intervalOutOfRange(std::nullopt));
}

TEST(ScheduleFactoryTest, ChecksTheTimeBeforeTheDays) {
    // Runs a factory and compares what it throws. ADD_FAILURE does not end the test, so one
    // factory that wrongly succeeds leaves the remaining checks running.
    const auto throws = [](const std::function<void()>& make, const ScheduleError& expected) {
        try {
            make();
            ADD_FAILURE() << "made a schedule";
        } catch (const ScheduleError& error) {
            EXPECT_EQ(error, expected) << error.description().toStdString();
        }
    };
    // Both arguments are wrong here and the time is the one reported; with a valid time, the next
    // check gets the error about the days.
    throws([] { Schedule::weekly({}, 25, 0); }, ScheduleError::invalidTime(u"25:00"_qs));
    throws([] { Schedule::weekly({}, 9, 0); }, ScheduleError::weekdaysRequired());
    throws([] { Schedule::daily(-1, 0); }, ScheduleError::invalidTime(u"-1:00"_qs));
    // The minute is padded to two digits in the quoted text, giving -1:05, while the sign already
    // fills the hour's second place.
    throws([] { Schedule::daily(-1, 5); }, ScheduleError::invalidTime(u"-1:05"_qs));
    throws(
        [] {
            // The two Fridays are not neighbours, so comparing each day with the one before it in
            // the given order would miss the repeat.
            Schedule::weekly({W::friday, W::monday, W::friday}, 9, 0);
        },
        ScheduleError::duplicateWeekday(W::friday));
    // One minute above the limit of 43200, which is 30 days.
    throws([] { Schedule::interval(43201); }, ScheduleError::intervalOutOfRange(43201));
    // The order in which days are given does not count. The hash below has to agree with this, or
    // equal schedules could be stored twice in a QSet.
    EXPECT_EQ(Schedule::weekly({W::sunday, W::monday}, 9, 0), Schedule::weekly({W::monday, W::sunday}, 9, 0));
    EXPECT_NE(Schedule::daily(9, 0), Schedule::daily(9, 1));
    // Sixty minutes and one o'clock must stay apart although both could be written as 1:00.
    EXPECT_NE(Schedule::interval(60), Schedule::daily(1, 0));
    EXPECT_EQ(qHash(Schedule::weekly({W::sunday, W::monday}, 9, 0)),
              qHash(Schedule::weekly({W::monday, W::sunday}, 9, 0)));
}

TEST(ScheduleWeekdayTest, TitlesAndRawValues) {
    EXPECT_EQ(title(W::wednesday), u"Wednesday"_qs);
    EXPECT_EQ(shortTitle(W::thursday), u"Thu"_qs);
    EXPECT_EQ(pluginAutomationWeekdayFromRaw(u"sunday"), W::sunday);
    // The raw form takes full names, unlike the expression grammar, which also reads "sun". JSON
    // is held to the full names as well, as the dayAlias row shows.
    EXPECT_EQ(pluginAutomationWeekdayFromRaw(u"sun"), std::nullopt);
}

// Every shape at its edges: the display text parses back, and the JSON form decodes back.
TEST(ScheduleRoundTripTest, DisplayTextAndJsonGiveTheSameSchedule) {
    QList<Schedule> schedules;
    // The values sit around the points where the display unit changes: 60 is an hour and 61 is
    // not, 1440 is a day, 1500 is 25 hours but no whole number of days. 5 and 43200 are the two
    // limits.
    for (const qint64 minutes : {5, 59, 60, 61, 90, 120, 1439, 1440, 1500, 2880, 43199, 43200})
        schedules.append(Schedule::interval(minutes));
    // The explicit std::pair in front gives the loop its element type; the bare braces after it
    // could not be deduced alone.
    for (const auto& [hour, minute] : {std::pair{0, 0}, {9, 5}, {23, 59}, {12, 30}})
        schedules.append(Schedule::daily(hour, minute));
    // Every non-empty set of weekdays.
    for (int mask = 1; mask < 128; ++mask) {
        // Bit n of the mask picks weekday n of the list, so the masks 1 to 127 cover each
        // non-empty set once. Mask 37 is binary 100101 and takes the days at 0, 2 and 5.
        QList<W> days;
        for (int day = 0; day < 7; ++day)
            if (mask & (1 << day))
                days.append(allPluginAutomationWeekdays[day]);
        // The remainders give the sets varying times that stay in range: mask 37 runs at 13:37 and
        // mask 127 at 07:07.
        schedules.append(Schedule::weekly(days, mask % 24, mask % 60));
    }
    for (const Schedule& schedule : schedules) {
        // The display text starts with a capital and writes days out in full, so this relies on
        // parse ignoring case.
        EXPECT_EQ(Schedule::parse(schedule.formatted()), schedule) << schedule.formatted().toStdString();
        EXPECT_EQ(decodePluginAutomationSchedule(JsonReader(toJson(schedule), QString())), schedule)
            << schedule.formatted().toStdString();
    }
}

TEST(ScheduleJsonTest, WritesTheKeysOfItsShape) {
    // Objects compare by content, not by key order, and an additional key would make them differ:
    // a daily schedule must not write an empty intervalMinutes.
    EXPECT_EQ(toJson(Schedule::daily(9, 0)),
              (QJsonObject{{u"hour"_qs, 9}, {u"minute"_qs, 0}, {u"type"_qs, u"daily"_qs}}));
    EXPECT_EQ(toJson(Schedule::interval(15)),
              (QJsonObject{{u"intervalMinutes"_qs, 15}, {u"type"_qs, u"interval"_qs}}));
    // The days are out of order on purpose, and intervalMinutes holds text. Reading that key would
    // give a type mismatch, so decoding must look only at the keys of the weekly shape.
    const QJsonObject weekly{{u"type"_qs, u"weekly"_qs},
                             {u"weekdays"_qs, QJsonArray{u"friday"_qs, u"monday"_qs}},
                             {u"hour"_qs, 9},
                             {u"minute"_qs, 0},
                             {u"intervalMinutes"_qs, u"ignored"_qs}};
    EXPECT_EQ(decodePluginAutomationSchedule(JsonReader(weekly, QString())),
              Schedule::weekly({W::monday, W::friday}, 9, 0));
}

struct JsonErrorCase {
    const char* name;
    QJsonObject json;
    JsonDecodingError::Kind kind;
    // Set when the JSON has the right keys and types but a factory refuses the values; empty when
    // decoding fails before that.
    std::optional<ScheduleError> underlying;
};

void PrintTo(const JsonErrorCase& c, std::ostream* out) {
    *out << c.name;
}

class ScheduleJsonErrorTest : public ::testing::TestWithParam<JsonErrorCase> {};

// A ScheduleError that came out unwrapped would not match the catch below and would fail the row.
TEST_P(ScheduleJsonErrorTest, RefusesWhatTheFactoriesRefuse) {
    const JsonErrorCase& c = GetParam();
    try {
        decodePluginAutomationSchedule(JsonReader(c.json, u"scheduleOverride"_qs));
        FAIL() << "decoded";
    } catch (const JsonDecodingError& error) {
        EXPECT_EQ(error.kind(), c.kind) << error.description().toStdString();
        EXPECT_EQ(error.underlyingError(), c.underlying);
        if (c.underlying) {
            EXPECT_EQ(error.detail(), c.underlying->description());
            // The path names the schedule as a whole, not the hour or weekday inside it, because
            // the refusal concerns the values taken together.
            EXPECT_EQ(error.codingPath(), u"scheduleOverride"_qs);
        }
    }
}

using K = JsonDecodingError::Kind;

// Values of the right type that are out of range, repeated or unknown count as corrupted data, an
// absent key as not found, and the text "15" in place of a number as a type mismatch. The alias
// "mon" is refused without a ScheduleError, since it fails as a raw name before any factory is
// asked.
INSTANTIATE_TEST_SUITE_P(
    Objects, ScheduleJsonErrorTest,
    ::testing::Values(
        JsonErrorCase{"intervalTooShort",
                      {{u"type"_qs, u"interval"_qs}, {u"intervalMinutes"_qs, 1}},
                      K::dataCorrupted,
                      ScheduleError::intervalOutOfRange(1)},
        JsonErrorCase{"repeatedDay",
                      {{u"type"_qs, u"weekly"_qs},
                       {u"weekdays"_qs, QJsonArray{u"monday"_qs, u"monday"_qs}},
                       {u"hour"_qs, 9},
                       {u"minute"_qs, 0}},
                      K::dataCorrupted,
                      ScheduleError::duplicateWeekday(W::monday)},
        JsonErrorCase{"badTime",
                      {{u"type"_qs, u"daily"_qs}, {u"hour"_qs, 24}, {u"minute"_qs, 0}},
                      K::dataCorrupted,
                      ScheduleError::invalidTime(u"24:00"_qs)},
        JsonErrorCase{"dayAlias",
                      {{u"type"_qs, u"weekly"_qs},
                       {u"weekdays"_qs, QJsonArray{u"mon"_qs}},
                       {u"hour"_qs, 9},
                       {u"minute"_qs, 0}},
                      K::dataCorrupted,
                      std::nullopt},
        JsonErrorCase{"typeMissing", {{u"hour"_qs, 9}, {u"minute"_qs, 0}}, K::keyNotFound, std::nullopt},
        JsonErrorCase{"typeUnknown", {{u"type"_qs, u"hourly"_qs}}, K::dataCorrupted, std::nullopt},
        JsonErrorCase{
            "shapeKeyMissing", {{u"type"_qs, u"daily"_qs}, {u"hour"_qs, 9}}, K::keyNotFound, std::nullopt},
        JsonErrorCase{"shapeKeyWrongType",
                      {{u"type"_qs, u"interval"_qs}, {u"intervalMinutes"_qs, u"15"_qs}},
                      K::typeMismatch,
                      std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
