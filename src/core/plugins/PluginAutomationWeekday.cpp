/*
 * Gives each weekday its stored name and its display names. Everything derives from the lower-case
 * text in rawValue(): the parser compares against it, and the titles capitalise and shorten it.
 */
#include "core/plugins/PluginAutomationWeekday.h"

namespace tavrine {

QString rawValue(PluginAutomationWeekday weekday) {
    switch (weekday) {
    case PluginAutomationWeekday::monday:
        return u"monday"_qs;
    case PluginAutomationWeekday::tuesday:
        return u"tuesday"_qs;
    case PluginAutomationWeekday::wednesday:
        return u"wednesday"_qs;
    case PluginAutomationWeekday::thursday:
        return u"thursday"_qs;
    case PluginAutomationWeekday::friday:
        return u"friday"_qs;
    case PluginAutomationWeekday::saturday:
        return u"saturday"_qs;
    case PluginAutomationWeekday::sunday:
        return u"sunday"_qs;
    }
    return {};
}

std::optional<PluginAutomationWeekday> pluginAutomationWeekdayFromRaw(QStringView raw) {
    for (const PluginAutomationWeekday weekday : allPluginAutomationWeekdays)
        if (raw == rawValue(weekday))
            return weekday;
    return std::nullopt;
}

QString title(PluginAutomationWeekday weekday) {
    QString text = rawValue(weekday);
    // Indexing needs a non-empty string, so the weekday must be one of the seven enumerators; any
    // other value gives empty text from rawValue().
    text[0] = text[0].toUpper();
    return text;
}

QString shortTitle(PluginAutomationWeekday weekday) {
    // Three letters keep all seven days distinct, as in "Tue" and "Thu".
    return title(weekday).left(3);
}

} // namespace tavrine
