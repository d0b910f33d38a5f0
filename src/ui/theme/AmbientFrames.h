#pragma once

// The frame loop of a widget that draws a theme's ambient layers (the medieval glows, the sakura
// petals): it repaints the widget at the theme's ambient frame rate while the widget is shown and
// its layers move, and not at all otherwise.

#include <QTimer>

#include <functional>

class QWidget;

namespace tavrine {

class AmbientFrames {
public:
    // `moving` says whether the widget's layers move now (its theme, the motion setting).
    AmbientFrames(QWidget* widget, std::function<bool()> moving);

    // Starts or stops the frames as the widget's visibility and `moving` call for now.
    void sync();
    // After a paint: a theme switched above the widget changes what moves; the frames follow on the
    // next turn of the event loop.
    void followPaint();
    void stop() { timer_.stop(); }
    bool isActive() const { return timer_.isActive(); }

private:
    bool shouldRun() const;

    QWidget* widget_;
    std::function<bool()> moving_;
    QTimer timer_;
};

} // namespace tavrine
