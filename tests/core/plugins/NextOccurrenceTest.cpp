/*
 * Checks when a schedule next falls due after a given instant in a given time zone. Each table row
 * holds a schedule, a zone and two clock readings with offsets; both readings become epoch
 * seconds, and the date nextDate finds after the first must equal the second. Separate tests cover
 * intervals, one schedule seen from two zones, and a chain in which each answer is the next
 * starting point.
 */
#include "core/plugins/PluginAutomationSchedule.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace tavrine;

namespace {

using Schedule = PluginAutomationSchedule;
using W = PluginAutomationWeekday;

// The text carries its own offset, so 09:00+02:00 and 07:00Z give the same number. Dividing the
// milliseconds by 1000.0 keeps fractions: 09:00:00.500 ends in .5.
Timestamp utc(const char* text) {
    const QDateTime time = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
    EXPECT_TRUE(time.isValid()) << text;
    return static_cast<Timestamp>(time.toMSecsSinceEpoch()) / 1000.0;
}

// Named zones only: the answers must not depend on the machine's own zone.
ScheduleCalendar zone(const char* id) {
    // A bad id is reported with EXPECT, because the ASSERT macros return without a value and
    // cannot stand in a function that has a result.
    const QTimeZone timeZone{QByteArray(id)};
    EXPECT_TRUE(timeZone.isValid()) << id << " (tzdata missing?)";
    return ScheduleCalendar{timeZone};
}

struct OccurrenceCase {
    const char* name;
    Schedule schedule;
    const char* zone;
    // Instants with their offset, as the zone's clocks read them.
    const char* after;
    std::optional<const char*> next;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type.
void PrintTo(const OccurrenceCase& c, std::ostream* out) {
    *out << c.name;
}

class NextOccurrenceTest : public ::testing::TestWithParam<OccurrenceCase> {};

TEST_P(NextOccurrenceTest, FindsTheFirstOccurrenceStrictlyAfter) {
    const OccurrenceCase& c = GetParam();
    const std::optional<Timestamp> next = c.schedule.nextDate(utc(c.after), zone(c.zone));
    if (!c.next) {
        EXPECT_EQ(next, std::nullopt);
        return;
    }
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, utc(*c.next))
        << QDateTime::fromSecsSinceEpoch(qint64(*next), Qt::UTC).toString(Qt::ISODate).toStdString();
}

const Schedule daily0900 = Schedule::daily(9, 0);

// Lord Howe skips just 02:00 to 02:30, yet 02:15 still moves by a full hour, to 03:15 and not
// 02:45. Santiago skips midnight itself, so 00:00 becomes 01:00. After 01:45-04:00 in New York a
// second 01:30 still lies ahead that night, but it is passed over for the next day's. The lambda
// turns row names into test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextOccurrenceTest,
    ::testing::Values(
        OccurrenceCase{"justBefore", daily0900, "Europe/Berlin", "2024-05-01T08:59:59+02:00",
                       "2024-05-01T09:00:00+02:00"},
        OccurrenceCase{"exactlyAt", daily0900, "Europe/Berlin", "2024-05-01T09:00:00+02:00",
                       "2024-05-02T09:00:00+02:00"},
        OccurrenceCase{"halfASecondAfter", daily0900, "Europe/Berlin", "2024-05-01T09:00:00.500+02:00",
                       "2024-05-02T09:00:00+02:00"},
        OccurrenceCase{"lateEvening", daily0900, "Europe/Berlin", "2024-05-01T23:30:00+02:00",
                       "2024-05-02T09:00:00+02:00"},
        OccurrenceCase{"midnightFromBefore", Schedule::daily(0, 0), "Europe/Berlin",
                       "2024-04-30T23:59:59+02:00", "2024-05-01T00:00:00+02:00"},
        OccurrenceCase{"midnightExactly", Schedule::daily(0, 0), "Europe/Berlin", "2024-05-01T00:00:00+02:00",
                       "2024-05-02T00:00:00+02:00"},
        OccurrenceCase{"weeklySameDayPast", Schedule::weekly({W::monday}, 9, 0), "Europe/Berlin",
                       "2024-04-29T09:30:00+02:00", "2024-05-06T09:00:00+02:00"},
        OccurrenceCase{"weeklyMidWeek", Schedule::weekly({W::monday, W::friday}, 9, 0), "Europe/Berlin",
                       "2024-05-01T12:00:00+02:00", "2024-05-03T09:00:00+02:00"},
        OccurrenceCase{"weeklySunday", Schedule::weekly({W::sunday}, 18, 0), "America/New_York",
                       "2024-05-04T20:00:00-04:00", "2024-05-05T18:00:00-04:00"},
        // Clocks jump from 02:00 to 03:00: the time moves on by the hour and keeps its minute.
        OccurrenceCase{"springGapBerlin", Schedule::daily(2, 30), "Europe/Berlin",
                       "2024-03-31T00:10:00+01:00", "2024-03-31T03:30:00+02:00"},
        OccurrenceCase{"springGapNewYork", Schedule::daily(2, 30), "America/New_York",
                       "2024-03-10T00:10:00-05:00", "2024-03-10T03:30:00-04:00"},
        OccurrenceCase{"dayAfterGap", Schedule::daily(2, 30), "Europe/Berlin", "2024-03-31T03:30:00+02:00",
                       "2024-04-01T02:30:00+02:00"},
        // Clocks fall back over the time: the first of its two occurrences, never the second.
        OccurrenceCase{"autumnOverlapBerlin", Schedule::daily(2, 30), "Europe/Berlin",
                       "2024-10-27T00:10:00+02:00", "2024-10-27T02:30:00+02:00"},
        OccurrenceCase{"autumnOverlapNewYork", Schedule::daily(1, 30), "America/New_York",
                       "2024-11-03T00:10:00-04:00", "2024-11-03T01:30:00-04:00"},
        OccurrenceCase{"betweenTheTwoOccurrences", Schedule::daily(1, 30), "America/New_York",
                       "2024-11-03T01:45:00-04:00", "2024-11-04T01:30:00-05:00"},
        OccurrenceCase{"weeklyAcrossTheChange", Schedule::weekly({W::monday}, 9, 0), "Europe/Berlin",
                       "2024-10-22T10:00:00+02:00", "2024-10-28T09:00:00+01:00"},
        // A half-hour change (Lord Howe) and a change at midnight (Santiago).
        OccurrenceCase{"halfHourGap", Schedule::daily(2, 15), "Australia/Lord_Howe",
                       "2024-10-06T00:10:00+10:30", "2024-10-06T03:15:00+11:00"},
        OccurrenceCase{"midnightGap", Schedule::daily(0, 0), "America/Santiago", "2024-09-07T23:30:00-04:00",
                       "2024-09-08T01:00:00-03:00"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(NextOccurrenceIntervalTest, AddsItsMinutesExactlyWhateverTheCalendar) {
    const Timestamp after = utc("2024-05-01T10:07:31.250Z");
    EXPECT_EQ(Schedule::interval(15).nextDate(after, zone("Europe/Berlin")), after + 900.0);
    // 43200 minutes are 30 days of 86400 seconds. The span from 20 October to 19 November crosses
    // the end of summer time in Berlin and in New York, so counting in local days would land an
    // hour off.
    const Timestamp beforeChange = utc("2024-10-20T12:00:00Z");
    for (const char* id : {"Europe/Berlin", "America/New_York", "UTC"})
        EXPECT_EQ(Schedule::interval(43200).nextDate(beforeChange, zone(id)), beforeChange + 30 * 86400.0);
}

TEST(NextOccurrenceZoneTest, TheSameDailyScheduleDiffersBetweenZones) {
    // 12:00Z is 14:00 in Berlin, past 09:00, so the answer is the next day at 07:00Z. In New York
    // it is 08:00, so 09:00 on the same day, 13:00Z, still lies ahead.
    const Timestamp after = utc("2024-05-01T12:00:00Z");
    EXPECT_EQ(daily0900.nextDate(after, zone("Europe/Berlin")), utc("2024-05-02T07:00:00Z"));
    EXPECT_EQ(daily0900.nextDate(after, zone("America/New_York")), utc("2024-05-01T13:00:00Z"));
}

TEST(NextOccurrenceZoneTest, AnswersFallOnWholeMinutes) {
    const ScheduleCalendar berlin = zone("Europe/Berlin");
    // The start has odd seconds and a fraction, which must not leak into the answers. The second
    // answer falls on 31 March, when Berlin skips 02:45.
    Timestamp after = utc("2024-03-25T06:17:42.125Z");
    for (int step = 0; step < 60; ++step) {
        const std::optional<Timestamp> next =
            Schedule::weekly({W::sunday, W::wednesday}, 2, 45).nextDate(after, berlin);
        ASSERT_TRUE(next);
        EXPECT_GT(*next, after);
        EXPECT_EQ(std::fmod(*next, 60.0), 0.0);
        EXPECT_LE(*next - after, 7 * 86400.0);
        // Stepping on from the answer itself would stand still if nextDate could return its own
        // argument.
        after = *next;
    }
}

} // namespace
