#pragma once

// What the custom schedule editor shows for the text typed so far: the schedule as understood with
// the next three times it would run from the moment the editor opened, or why the text is refused.

#include "core/plugins/PluginAutomationSchedule.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavrine {

struct ScheduleEditorState {
    // None while the text does not parse.
    std::optional<PluginAutomationSchedule> schedule;
    // The schedule's formatted text, or the parse error's message.
    QString message;
    // Up to three increasing times, each the next after the one before.
    QList<Timestamp> nextRuns;

    bool canApply() const { return schedule.has_value(); }

    static ScheduleEditorState evaluate(const QString& expression, Timestamp reference,
                                        const ScheduleCalendar& calendar);
};

} // namespace tavrine
