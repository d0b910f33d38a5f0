/*
 * Repaints a widget from a timer that sync starts, retimes or stops, while followPaint queues a
 * sync when a paint finds the timer out of step.
 */
#include "ui/theme/AmbientFrames.h"

#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedPanelBackground.h"

#include <QWidget>

namespace tavrine {

AmbientFrames::AmbientFrames(QWidget* widget, std::function<bool()> moving)
    : widget_(widget)
    , moving_(std::move(moving)) {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, widget, qOverload<>(&QWidget::update));
}

bool AmbientFrames::shouldRun() const {
    return widget_->isVisible() && moving_();
}

void AmbientFrames::sync() {
    if (shouldRun()) {
        // Whole milliseconds: 30 frames a second gives 33. A running timer is retimed too.
        timer_.setInterval(1000 / panelBackgroundFramesPerSecond(ThemeScope::context(widget_).preset()));
        if (!timer_.isActive())
            timer_.start();
    } else {
        timer_.stop();
    }
}

void AmbientFrames::followPaint() {
    // With the timer as context, the queued call is dropped if this object is destroyed first.
    if (timer_.isActive() != shouldRun())
        QMetaObject::invokeMethod(
            &timer_, [this] { sync(); }, Qt::QueuedConnection);
}

} // namespace tavrine
