#include "core/plugins/ScheduleCalendar.h"

#include <QDateTime>
#include <QTime>

#include <cmath>

namespace tavrine {
namespace {

constexpr qint64 secondsPerDay = 24 * 60 * 60;

int offsetAt(const QTimeZone& zone, qint64 seconds) {
    return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC));
}

// The first instant at which the zone's clocks read exactly this wall time, if any. `wall` is the
// wall time read as if it were UTC; the true instant is wall minus the offset in force then, and
// that offset is one of those the zone uses within two days of it.
std::optional<qint64> exactInstant(const QTimeZone& zone, qint64 wall) {
    QList<int> offsets{offsetAt(zone, wall - 2 * secondsPerDay), offsetAt(zone, wall + 2 * secondsPerDay)};
    const auto transitions =
        zone.transitions(QDateTime::fromSecsSinceEpoch(wall - 2 * secondsPerDay, Qt::UTC),
                         QDateTime::fromSecsSinceEpoch(wall + 2 * secondsPerDay, Qt::UTC));
    for (const QTimeZone::OffsetData& transition : transitions)
        offsets.append(transition.offsetFromUtc);
    std::optional<qint64> first;
    for (const int offset : offsets) {
        const qint64 candidate = wall - offset;
        if (offsetAt(zone, candidate) == offset && (!first || candidate < *first))
            first = candidate;
    }
    return first;
}

} // namespace

QDate ScheduleCalendar::localDate(Timestamp instant) const {
    const auto seconds = static_cast<qint64>(std::floor(instant));
    return QDateTime::fromSecsSinceEpoch(seconds, timeZone).date();
}

std::optional<Timestamp> ScheduleCalendar::instant(QDate date, int hour, int minute) const {
    for (int h = hour; h < 24; ++h) {
        const qint64 wall = QDateTime(date, QTime(h, minute), Qt::UTC).toSecsSinceEpoch();
        if (const std::optional<qint64> found = exactInstant(timeZone, wall))
            return static_cast<Timestamp>(*found);
    }
    return std::nullopt;
}

} // namespace tavrine
