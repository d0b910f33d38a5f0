/*
 * Watches show events and schedules delayed repaints of each top-level widget shown while a
 * compositing manager runs.
 */
#include "ui/shell/ShownWindowRepaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace tavrine {

ShownWindowRepaint::Delays ShownWindowRepaint::defaultDelays() {
    using namespace std::chrono_literals;
    return {250ms, 1000ms, 3000ms};
}

ShownWindowRepaint::ShownWindowRepaint(std::function<bool()> composited, Delays delays, QObject* parent)
    : QObject(parent)
    , composited_(std::move(composited))
    , delays_(std::move(delays)) {}

bool ShownWindowRepaint::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || !composited_())
        return false;
    // Each show starts its own timers: with the default delays, repaints fall 250, 1000 and 3000
    // ms after it.
    for (const std::chrono::milliseconds delay : delays_) {
        // The widget is the timer's context: a window deleted meanwhile cancels it.
        QTimer::singleShot(delay, widget, [widget] {
            // The window may have been hidden again before the timer fires.
            if (widget->isVisible())
                widget->update();
        });
    }
    // False lets the event go on to the widget.
    return false;
}

} // namespace tavrine
