#pragma once

#include "core/plugins/ScheduleCalendar.h"
#include "core/text/Timestamp.h"

namespace tavrine {

// The current time and the calendar that automation schedules are computed in.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Timestamp now() const = 0;
    virtual ScheduleCalendar calendar() const = 0;
};

// The system's clock and time zone.
class SystemClock final : public Clock {
public:
    Timestamp now() const override { return time::now(); }
    ScheduleCalendar calendar() const override { return {QTimeZone::systemTimeZone()}; }
};

} // namespace tavrine
