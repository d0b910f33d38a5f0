#pragma once

#include "core/plugins/PluginAutomationScheduleError.h"
#include "core/plugins/PluginAutomationWeekday.h"
#include "core/plugins/ScheduleCalendar.h"
#include "core/text/Timestamp.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace tavrine {

class JsonReader;

// When an unattended automation runs: every N minutes, daily at a local time, or on some weekdays
// at a local time. Only the factories, the parser and JSON decoding make one, so every schedule
// holds an interval of 5 minutes to 30 days, a time of 00:00 to 23:59, and a weekday list that is
// not empty, has no repeats and runs Monday first.
class PluginAutomationSchedule {
public:
    struct Interval {
        qint64 minutes;
        friend bool operator==(const Interval&, const Interval&) = default;
    };
    struct Daily {
        qint64 hour;
        qint64 minute;
        friend bool operator==(const Daily&, const Daily&) = default;
    };
    struct Weekly {
        QList<PluginAutomationWeekday> weekdays;
        qint64 hour;
        qint64 minute;
        friend bool operator==(const Weekly&, const Weekly&) = default;
    };
    using Kind = std::variant<Interval, Daily, Weekly>;

    static constexpr qint64 minimumIntervalMinutes = 5;
    static constexpr qint64 maximumIntervalMinutes = 30 * 24 * 60;

    // Each throws PluginAutomationScheduleError at its first failed check.
    static PluginAutomationSchedule interval(qint64 minutes);
    static PluginAutomationSchedule daily(qint64 hour, qint64 minute);
    // The time is checked before the list; the list is sorted Monday first.
    static PluginAutomationSchedule weekly(const QList<PluginAutomationWeekday>& weekdays, qint64 hour,
                                           qint64 minute);
    // "every 15 minutes", "daily at 09:00", "weekly on Monday and Friday at 09:00"; case, spacing
    // and line breaks between the words do not matter.
    static PluginAutomationSchedule parse(const QString& expression);

    const Kind& kind() const { return kind_; }

    // "Every 15 minutes", "Daily at 09:00", "Weekly on Monday, Wednesday and Friday at 18:30". It
    // parses back to an equal schedule.
    QString formatted() const;

    // The first time the schedule fires strictly after `after`. An interval adds its minutes and
    // ignores the calendar; daily and weekly schedules look at the local day of `after` and the
    // eight days after it, and give none when none of them has an occurrence.
    std::optional<Timestamp> nextDate(Timestamp after, const ScheduleCalendar& calendar) const;

    friend bool operator==(const PluginAutomationSchedule&, const PluginAutomationSchedule&) = default;

private:
    explicit PluginAutomationSchedule(Kind kind)
        : kind_(std::move(kind)) {}

    Kind kind_;
};

size_t qHash(const PluginAutomationSchedule& schedule, size_t seed = 0);

// {"type": "interval", "intervalMinutes": 15}, {"type": "daily", "hour": 9, "minute": 0}, or
// {"type": "weekly", "weekdays": ["monday"], "hour": 9, "minute": 0}. A value that fails the
// factory's checks throws JsonDecodingError (data corrupted) carrying the schedule error.
PluginAutomationSchedule decodePluginAutomationSchedule(const JsonReader& reader);
QJsonObject toJson(const PluginAutomationSchedule& schedule);

} // namespace tavrine
