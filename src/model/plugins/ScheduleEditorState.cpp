/*
 * Parses the typed schedule and previews its next runs, or returns early with the parse error's
 * message and no times.
 */
#include "model/plugins/ScheduleEditorState.h"

namespace tavrine {

ScheduleEditorState ScheduleEditorState::evaluate(const QString& expression, Timestamp reference,
                                                  const ScheduleCalendar& calendar) {
    ScheduleEditorState state;
    try {
        state.schedule = PluginAutomationSchedule::parse(expression);
    } catch (const PluginAutomationScheduleError& error) {
        state.message = error.description();
        return state;
    }
    state.message = state.schedule->formatted();
    Timestamp after = reference;
    for (int i = 0; i < 3; ++i) {
        const std::optional<Timestamp> next = state.schedule->nextDate(after, calendar);
        if (!next)
            break;
        state.nextRuns.append(*next);
        // Each result is the next starting point: a daily 09:00 schedule opened Monday at 08:00
        // gives Monday, Tuesday and Wednesday.
        after = *next;
    }
    return state;
}

} // namespace tavrine
