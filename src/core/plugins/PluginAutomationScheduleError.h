#pragma once

#include "core/Error.h"
#include "core/plugins/PluginAutomationWeekday.h"

#include <QString>

#include <optional>
#include <variant>

namespace tavrine {

// Why a schedule expression or schedule value was refused.
class PluginAutomationScheduleError : public Error {
public:
    enum class Kind {
        intervalOutOfRange,
        invalidTime,
        invalidWeekday,
        duplicateWeekday,
        empty,
        invalidFormat,
        weekdaysRequired
    };
    using Payload = std::variant<std::monostate, std::optional<qint64>, QString, PluginAutomationWeekday>;

    // The minutes asked for; none when they did not fit in 64 bits.
    static PluginAutomationScheduleError intervalOutOfRange(std::optional<qint64> minutes);
    // The time text as the user wrote it (lower-cased).
    static PluginAutomationScheduleError invalidTime(const QString& text);
    static PluginAutomationScheduleError invalidWeekday(const QString& text);
    static PluginAutomationScheduleError duplicateWeekday(PluginAutomationWeekday weekday);
    static PluginAutomationScheduleError empty();
    static PluginAutomationScheduleError invalidFormat();
    static PluginAutomationScheduleError weekdaysRequired();

    Kind kind() const { return kind_; }
    const Payload& payload() const { return payload_; }

    friend bool operator==(const PluginAutomationScheduleError& a, const PluginAutomationScheduleError& b) {
        return a.kind_ == b.kind_ && a.payload_ == b.payload_;
    }

private:
    PluginAutomationScheduleError(Kind kind, Payload payload, const QString& description);

    Kind kind_;
    Payload payload_;
};

} // namespace tavrine
