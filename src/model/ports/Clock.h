#pragma once

#include "core/text/Timestamp.h"

#include <QTimeZone>

namespace tavrine {

// The current time and the time zone that calendar decisions (automation schedules) are made in.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Timestamp now() const = 0;
    virtual QTimeZone timeZone() const = 0;
};

// The system's clock and time zone.
class SystemClock final : public Clock {
public:
    Timestamp now() const override { return time::now(); }
    QTimeZone timeZone() const override { return QTimeZone::systemTimeZone(); }
};

} // namespace tavrine
