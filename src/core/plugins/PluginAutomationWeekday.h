#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace tavrine {

// The days of a weekly schedule. Declaration order is the order of days in a schedule: Monday first.
enum class PluginAutomationWeekday { monday, tuesday, wednesday, thursday, friday, saturday, sunday };

inline constexpr std::array<PluginAutomationWeekday, 7> allPluginAutomationWeekdays{
    PluginAutomationWeekday::monday,   PluginAutomationWeekday::tuesday, PluginAutomationWeekday::wednesday,
    PluginAutomationWeekday::thursday, PluginAutomationWeekday::friday,  PluginAutomationWeekday::saturday,
    PluginAutomationWeekday::sunday};

// "monday" ... "sunday".
QString rawValue(PluginAutomationWeekday weekday);
// Exact and case-sensitive; anything else gives none.
std::optional<PluginAutomationWeekday> pluginAutomationWeekdayFromRaw(QStringView raw);
// "Monday" and "Mon".
QString title(PluginAutomationWeekday weekday);
QString shortTitle(PluginAutomationWeekday weekday);
// Qt's day of the week: 1 is Monday, 7 is Sunday.
inline int isoDayOfWeek(PluginAutomationWeekday weekday) {
    return static_cast<int>(weekday) + 1;
}

} // namespace tavrine
