/*
 * Turns a written schedule or its JSON form into a checked value, and that value into display
 * text, JSON, a hash and the time of the next run. Text is normalised first, then its opening
 * words choose the parser. Both the text parsers and the JSON decoder finish in the factories
 * interval, daily and weekly, so the limits are kept in one place. A refusal is thrown as a
 * schedule error, which the JSON decoder wraps with the place in the document. Next times for
 * daily and weekly schedules depend on the calendar passed in, while intervals are plain elapsed
 * time.
 */
#include "core/plugins/PluginAutomationSchedule.h"

#include "core/plugins/JsonReader.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>

namespace tavrine {
namespace {

using Schedule = PluginAutomationSchedule;
using ScheduleError = PluginAutomationScheduleError;

// Pads both numbers to two digits, so 7 and 5 give "07:05". It does not check ranges, since
// validateTime also uses it to show a refused time such as "24:00".
QString timeText(qint64 hour, qint64 minute) {
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(hour), static_cast<long long>(minute));
}

void validateTime(qint64 hour, qint64 minute) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        throw ScheduleError::invalidTime(timeText(hour, minute));
}

bool isSpaceOrTab(QChar c) {
    return c == u' ' || c == u'\t';
}

QStringView trimmedOfSpacesAndTabs(QStringView text) {
    while (!text.isEmpty() && isSpaceOrTab(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isSpaceOrTab(text.back()))
        text.chop(1);
    return text;
}

// Trimmed, runs of white space (line breaks included) as one space, lower-cased.
QString normalised(const QString& expression) {
    QStringList words;
    qsizetype start = -1;
    // Runs one step past the last character and counts that step as white space, so that a word at
    // the very end is closed too. "  Every 2   Hours" becomes "every 2 hours".
    for (qsizetype i = 0; i <= expression.size(); ++i) {
        const bool space = i == expression.size() || expression[i].isSpace();
        if (space && start >= 0) {
            words.append(expression.sliced(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words.join(u' ').toLower();
}

// ASCII digits with at most one leading sign; none when anything else is there or it overflows.
std::optional<qint64> readInteger(QStringView text, bool allowSign) {
    bool negative = false;
    if (allowSign && !text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // The digits are gathered as a positive number, so the negation below cannot overflow. The
        // price is that the lowest qint64 is refused, its magnitude being one too large.
        if (__builtin_mul_overflow(value, 10, &value) ||
            __builtin_add_overflow(value, c.unicode() - u'0', &value))
            return std::nullopt;
    }
    return negative ? -value : value;
}

struct LocalTime {
    qint64 hour;
    qint64 minute;
};

LocalTime parseTime(const QString& text) {
    const QStringList pieces = text.split(u':', Qt::KeepEmptyParts);
    // The hour takes one or two characters and the minute exactly two: "9:05" is read, "9:5" and
    // "9:05:00" are not. A sign counts as a character, so "+9:05" passes and "+09:05" does not.
    if (pieces.size() == 2 && pieces[0].size() >= 1 && pieces[0].size() <= 2 && pieces[1].size() == 2) {
        const std::optional<qint64> hour = readInteger(pieces[0], true);
        const std::optional<qint64> minute = readInteger(pieces[1], true);
        if (hour && minute && *hour >= 0 && *hour <= 23 && *minute >= 0 && *minute <= 59)
            return {*hour, *minute};
    }
    throw ScheduleError::invalidTime(text);
}

// Takes what follows "every ": a number, optional spaces and a unit, so "2h" and "2 hours" both
// give 120 minutes. The number is required and unsigned; "every hour" is a format error.
Schedule parseInterval(QStringView body) {
    qsizetype digits = 0;
    while (digits < body.size() && body[digits] >= u'0' && body[digits] <= u'9')
        ++digits;
    if (digits == 0)
        throw ScheduleError::invalidFormat();
    const std::optional<qint64> count = readInteger(body.first(digits), false);
    if (!count)
        throw ScheduleError::invalidFormat();
    const QStringView unit = trimmedOfSpacesAndTabs(body.sliced(digits));
    static constexpr qint64 hour = 60;
    static constexpr qint64 day = 24 * hour;
    static constexpr std::pair<const char16_t*, qint64> units[] = {
        {u"m", 1},    {u"min", 1},   {u"mins", 1},   {u"minute", 1},  {u"minutes", 1},
        {u"h", hour}, {u"hr", hour}, {u"hrs", hour}, {u"hour", hour}, {u"hours", hour},
        {u"d", day},  {u"day", day}, {u"days", day},
    };
    qint64 minutesPerUnit = 0;
    for (const auto& [text, minutes] : units)
        if (unit == QStringView(text))
            minutesPerUnit = minutes;
    // Zero can stand for "no unit matched" because each unit in the table is worth at least one
    // minute.
    if (minutesPerUnit == 0)
        throw ScheduleError::invalidFormat();
    // When the product overflows there is no number of minutes to report, so the error carries
    // none. A product that fits is checked by Schedule::interval, whose error names it.
    qint64 minutes = 0;
    if (__builtin_mul_overflow(*count, minutesPerUnit, &minutes))
        throw ScheduleError::intervalOutOfRange(std::nullopt);
    return Schedule::interval(minutes);
}

std::optional<PluginAutomationWeekday> parsedWeekday(const QString& name) {
    using W = PluginAutomationWeekday;
    static constexpr std::pair<const char16_t*, W> names[] = {
        {u"mon", W::monday},        {u"monday", W::monday},       {u"tue", W::tuesday},
        {u"tues", W::tuesday},      {u"tuesday", W::tuesday},     {u"wed", W::wednesday},
        {u"weds", W::wednesday},    {u"wednesday", W::wednesday}, {u"thu", W::thursday},
        {u"thur", W::thursday},     {u"thurs", W::thursday},      {u"thursday", W::thursday},
        {u"fri", W::friday},        {u"friday", W::friday},       {u"sat", W::saturday},
        {u"saturday", W::saturday}, {u"sun", W::sunday},          {u"sunday", W::sunday},
    };
    const QString lower = name.toLower();
    for (const auto& [text, weekday] : names)
        if (lower == QStringView(text))
            return weekday;
    return std::nullopt;
}

// Failures come in this order: no " at ", an empty day, an unknown day, a bad time, a repeated day.
Schedule parseWeekly(const QString& body) {
    // Splits at the last " at ", so an earlier one stays with the days: "mon at 9 at 10:00" fails
    // on the unknown day "mon at 9", not on its time.
    const qsizetype at = body.lastIndexOf(u" at "_qs);
    if (at < 0)
        throw ScheduleError::invalidFormat();
    QString days = body.first(at);
    const QString time = body.sliced(at + 4);
    if (days.isEmpty())
        throw ScheduleError::weekdaysRequired();
    // Brings the separators down to commas: "mon, tue and fri" becomes "mon, tue,fri". "mon, and
    // fri" becomes "mon,,fri", whose empty piece is refused below.
    days.replace(u" and "_qs, u","_qs).replace(u" & "_qs, u","_qs);
    QStringList pieces;
    for (const QString& piece : days.split(u',', Qt::KeepEmptyParts)) {
        pieces.append(trimmedOfSpacesAndTabs(piece).toString());
        if (pieces.back().isEmpty())
            throw ScheduleError::weekdaysRequired();
    }
    // A second loop, so that an empty day anywhere is reported before an unknown one: "foo,,mon"
    // fails for the missing day, not for "foo".
    QList<PluginAutomationWeekday> weekdays;
    for (const QString& piece : pieces) {
        const std::optional<PluginAutomationWeekday> weekday = parsedWeekday(piece);
        if (!weekday)
            throw ScheduleError::invalidWeekday(piece);
        weekdays.append(*weekday);
    }
    const LocalTime localTime = parseTime(time);
    return Schedule::weekly(weekdays, localTime.hour, localTime.minute);
}

QString formattedWeekdays(const QList<PluginAutomationWeekday>& weekdays) {
    QStringList titles;
    for (const PluginAutomationWeekday weekday : weekdays)
        titles.append(title(weekday));
    // Besides sparing a single day the " and ", this keeps takeLast below from being called on an
    // empty list.
    if (titles.size() <= 1)
        return titles.join(QString());
    const QString last = titles.takeLast();
    return titles.join(u", "_qs) + u" and "_qs + last;
}

// The first occurrence of hour:minute strictly after `after` on the local day of `after` or one
// of the eight days after it, on an allowed weekday.
std::optional<Timestamp> nextLocalDate(Timestamp after, const QList<PluginAutomationWeekday>* allowed,
                                       qint64 hour, qint64 minute, const ScheduleCalendar& calendar) {
    const QDate base = calendar.localDate(after);
    // Weekly on Wednesday at 09:00, asked on a Wednesday at 10:00, needs offset 7: today's time
    // has passed and offsets 1 to 6 are other weekdays. Offset 8 falls on the same weekday as
    // offset 1, and serves when the calendar gave no instant for that one.
    for (int offset = 0; offset <= 8; ++offset) {
        const QDate day = base.addDays(offset);
        if (!day.isValid())
            continue;
        // A null list means that each weekday will do, as for daily schedules. QDate counts Monday
        // as 1 to Sunday as 7, and isoDayOfWeek has to use the same numbers.
        if (allowed && std::none_of(allowed->begin(), allowed->end(), [&](PluginAutomationWeekday weekday) {
                return isoDayOfWeek(weekday) == day.dayOfWeek();
            }))
            continue;
        const std::optional<Timestamp> candidate =
            calendar.instant(day, static_cast<int>(hour), static_cast<int>(minute));
        // Strictly later, so that passing a returned time back in moves on to the next occurrence
        // instead of repeating it.
        if (candidate && *candidate > after)
            return candidate;
    }
    return std::nullopt;
}

enum class ScheduleType { interval, daily, weekly };

std::optional<ScheduleType> scheduleTypeFromRaw(QStringView raw) {
    if (raw == u"interval")
        return ScheduleType::interval;
    if (raw == u"daily")
        return ScheduleType::daily;
    if (raw == u"weekly")
        return ScheduleType::weekly;
    return std::nullopt;
}

} // namespace

Schedule Schedule::interval(qint64 minutes) {
    if (minutes < minimumIntervalMinutes || minutes > maximumIntervalMinutes)
        throw ScheduleError::intervalOutOfRange(minutes);
    return Schedule(Interval{minutes});
}

Schedule Schedule::daily(qint64 hour, qint64 minute) {
    validateTime(hour, minute);
    return Schedule(Daily{hour, minute});
}

// Checks the time first, then for an empty list, then for repeated days, so input with several
// faults reports the first of these.
Schedule Schedule::weekly(const QList<PluginAutomationWeekday>& weekdays, qint64 hour, qint64 minute) {
    validateTime(hour, minute);
    if (weekdays.isEmpty())
        throw ScheduleError::weekdaysRequired();
    QList<PluginAutomationWeekday> seen;
    for (const PluginAutomationWeekday weekday : weekdays) {
        if (seen.contains(weekday))
            throw ScheduleError::duplicateWeekday(weekday);
        seen.append(weekday);
    }
    // The order in which the days were given is dropped: Friday, Monday and Monday, Friday store
    // the same list, and so format and hash alike.
    std::sort(seen.begin(), seen.end());
    return Schedule(Weekly{seen, hour, minute});
}

// The numbers passed to sliced are the lengths of the prefixes. Normalising has removed trailing
// space, so a bare "every" lacks its prefix and ends as a format error.
Schedule Schedule::parse(const QString& expression) {
    const QString text = normalised(expression);
    if (text.isEmpty())
        throw ScheduleError::empty();
    if (text.startsWith(u"every "_qs))
        return parseInterval(QStringView(text).sliced(6));
    if (text.startsWith(u"daily at "_qs)) {
        const LocalTime time = parseTime(text.sliced(9));
        return daily(time.hour, time.minute);
    }
    if (text.startsWith(u"weekly on "_qs))
        return parseWeekly(text.sliced(10));
    throw ScheduleError::invalidFormat();
}

QString Schedule::formatted() const {
    if (const auto* interval = std::get_if<Interval>(&kind_)) {
        const qint64 m = interval->minutes;
        // Uses the largest unit that divides evenly: 2880 is "Every 2 days", 120 "Every 2 hours",
        // 90 "Every 90 minutes". Days must be tried before hours, since whole days are whole hours
        // too.
        if (m % (24 * 60) == 0)
            return u"Every "_qs + QString::number(m / (24 * 60)) + (m == 24 * 60 ? u" day"_qs : u" days"_qs);
        if (m % 60 != 0)
            return u"Every "_qs + QString::number(m) + (m == 1 ? u" minute"_qs : u" minutes"_qs);
        return u"Every "_qs + QString::number(m / 60) + (m == 60 ? u" hour"_qs : u" hours"_qs);
    }
    if (const auto* daily = std::get_if<Daily>(&kind_))
        return u"Daily at "_qs + timeText(daily->hour, daily->minute);
    const auto& weekly = std::get<Weekly>(kind_);
    return u"Weekly on "_qs + formattedWeekdays(weekly.weekdays) + u" at "_qs +
           timeText(weekly.hour, weekly.minute);
}

std::optional<Timestamp> Schedule::nextDate(Timestamp after, const ScheduleCalendar& calendar) const {
    // Timestamps count in seconds: 90 minutes adds 5400 to `after`. The calendar plays no part, so
    // a change of the local clock does not shift an interval, whereas daily and weekly runs follow
    // local time.
    if (const auto* interval = std::get_if<Interval>(&kind_))
        return after + static_cast<double>(interval->minutes) * 60.0;
    if (const auto* daily = std::get_if<Daily>(&kind_))
        return nextLocalDate(after, nullptr, daily->hour, daily->minute, calendar);
    const auto& weekly = std::get<Weekly>(kind_);
    return nextLocalDate(after, &weekly.weekdays, weekly.hour, weekly.minute, calendar);
}

size_t qHash(const PluginAutomationSchedule& schedule, size_t seed) {
    const auto& kind = schedule.kind();
    // The kind goes into the seed before its values, so that equal numbers in different kinds
    // start from different seeds.
    seed = qHashMulti(seed, kind.index());
    if (const auto* interval = std::get_if<Schedule::Interval>(&kind))
        return qHashMulti(seed, interval->minutes);
    if (const auto* daily = std::get_if<Schedule::Daily>(&kind))
        return qHashMulti(seed, daily->hour, daily->minute);
    const auto& weekly = std::get<Schedule::Weekly>(kind);
    seed = qHashMulti(seed, weekly.hour, weekly.minute);
    for (const PluginAutomationWeekday weekday : weekly.weekdays)
        seed = qHashMulti(seed, static_cast<int>(weekday));
    return seed;
}

PluginAutomationSchedule decodePluginAutomationSchedule(const JsonReader& reader) {
    // Read outside the try block, as no schedule has been built yet. The catch below takes
    // schedule errors only; other errors thrown by the reader pass through unchanged.
    const ScheduleType type = reader.enumeration(u"type", scheduleTypeFromRaw);
    try {
        switch (type) {
        case ScheduleType::interval:
            return Schedule::interval(reader.integer(u"intervalMinutes"));
        case ScheduleType::daily: {
            // Read in a statement of its own because C++ leaves the order of evaluating arguments
            // open: a bad hour is thus reported before a bad minute.
            const qint64 hour = reader.integer(u"hour");
            return Schedule::daily(hour, reader.integer(u"minute"));
        }
        case ScheduleType::weekly: {
            const qint64 hour = reader.integer(u"hour");
            const qint64 minute = reader.integer(u"minute");
            return Schedule::weekly(reader.enumerationList(u"weekdays", pluginAutomationWeekdayFromRaw), hour,
                                    minute);
        }
        }
    } catch (const PluginAutomationScheduleError& error) {
        throw JsonDecodingError::dataCorrupted(reader.codingPath(), error.description(), error);
    }
    throw JsonDecodingError::dataCorrupted(reader.codingPath(), u"The schedule type is unknown."_qs);
}

// Writes the keys that decodePluginAutomationSchedule reads, so a change to a name here has to be
// made there too. The weekdays go out in their stored, sorted order.
QJsonObject toJson(const PluginAutomationSchedule& schedule) {
    if (const auto* interval = std::get_if<Schedule::Interval>(&schedule.kind()))
        return {{u"type"_qs, u"interval"_qs}, {u"intervalMinutes"_qs, interval->minutes}};
    if (const auto* daily = std::get_if<Schedule::Daily>(&schedule.kind()))
        return {{u"type"_qs, u"daily"_qs}, {u"hour"_qs, daily->hour}, {u"minute"_qs, daily->minute}};
    const auto& weekly = std::get<Schedule::Weekly>(schedule.kind());
    QJsonArray weekdays;
    for (const PluginAutomationWeekday weekday : weekly.weekdays)
        weekdays.append(rawValue(weekday));
    return {{u"type"_qs, u"weekly"_qs},
            {u"weekdays"_qs, weekdays},
            {u"hour"_qs, weekly.hour},
            {u"minute"_qs, weekly.minute}};
}

} // namespace tavrine
