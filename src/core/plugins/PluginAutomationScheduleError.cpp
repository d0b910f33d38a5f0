/*
 * Builds the errors that refuse a schedule expression or value. Every factory pairs a kind with
 * the payload that belongs to it and a finished English sentence, and hands them to the private
 * constructor, which passes the sentence to the Error base and keeps kind and payload for
 * comparison.
 */
#include "core/plugins/PluginAutomationScheduleError.h"

#include "core/text/Text.h"

namespace tavrine {

PluginAutomationScheduleError::PluginAutomationScheduleError(Kind kind, Payload payload,
                                                             const QString& description)
    : Error(description)
    , kind_(kind)
    , payload_(std::move(payload)) {}

PluginAutomationScheduleError
PluginAutomationScheduleError::intervalOutOfRange(std::optional<qint64> minutes) {
    // The optional itself becomes the payload, so an unknown number of minutes is still distinct
    // from the monostate held by kinds that carry no data.
    return {Kind::intervalOutOfRange, minutes, u"Intervals must be between 5 minutes and 30 days."_qs};
}

PluginAutomationScheduleError PluginAutomationScheduleError::invalidTime(const QString& text) {
    return {Kind::invalidTime, text,
            text::quoted(text) + u" is not a valid local time. Use a 24-hour time such as 09:30."_qs};
}

PluginAutomationScheduleError PluginAutomationScheduleError::invalidWeekday(const QString& text) {
    return {Kind::invalidWeekday, text, text::quoted(text) + u" is not a recognised weekday."_qs};
}

PluginAutomationScheduleError
PluginAutomationScheduleError::duplicateWeekday(PluginAutomationWeekday weekday) {
    return {Kind::duplicateWeekday, weekday, title(weekday) + u" is listed more than once."_qs};
}

PluginAutomationScheduleError PluginAutomationScheduleError::empty() {
    // The empty braces value-initialise the variant, which selects its first alternative,
    // monostate.
    return {Kind::empty, {}, u"Enter a schedule."_qs};
}

PluginAutomationScheduleError PluginAutomationScheduleError::invalidFormat() {
    return {Kind::invalidFormat,
            {},
            u"Use \u201Cevery 15 minutes\u201D, \u201Cdaily at 09:00\u201D, or \u201Cweekly on Monday and "
            u"Friday at "
            u"09:00\u201D."_qs};
}

PluginAutomationScheduleError PluginAutomationScheduleError::weekdaysRequired() {
    return {Kind::weekdaysRequired, {}, u"Choose at least one weekday."_qs};
}

} // namespace tavrine
