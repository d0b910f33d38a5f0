#pragma once

#include "core/text/Timestamp.h"

#include <QDate>
#include <QTimeZone>

#include <optional>

namespace tavrine {

// The Gregorian calendar in one time zone, as automation schedules need it: local dates of
// instants, and the instant of a local wall time on a date.
struct ScheduleCalendar {
    QTimeZone timeZone = QTimeZone::systemTimeZone();

    // The local date that contains `instant`.
    QDate localDate(Timestamp instant) const;

    // The instant at which the clocks of this zone read hour:minute:00 on `date`. A wall time that
    // happens twice (clocks set back) gives the first; one that never happens (clocks set forward)
    // gives the next existing time with the same minute that day (02:30 becomes 03:30). None when
    // no such time exists on that date.
    std::optional<Timestamp> instant(QDate date, int hour, int minute) const;

    friend bool operator==(const ScheduleCalendar&, const ScheduleCalendar&) = default;
};

} // namespace tavrine
