#pragma once

// Mutter (on X11) may show a newly mapped window black inside its frame, for as long as nothing in the
// window paints again (seconds, under load): the X server holds the window's pixels, but the
// compositor's picture of them predates the window's first paint and it misses that paint's damage.
// While a compositing manager runs, this filter repaints every top-level window of the application
// whole a few times in the seconds after it is shown, so the picture catches up at the latest then.

#include <QList>
#include <QObject>

#include <chrono>
#include <functional>

namespace tavrine {

class ShownWindowRepaint : public QObject {
public:
    using Delays = QList<std::chrono::milliseconds>;
    // After a show, from a moment (the compositor's first picture of the window) to a few seconds (a
    // compositor held up by load).
    static Delays defaultDelays();

    // `composited` answers whether a compositing manager runs now.
    explicit ShownWindowRepaint(std::function<bool()> composited, Delays delays = defaultDelays(),
                                QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> composited_;
    Delays delays_;
};

} // namespace tavrine
