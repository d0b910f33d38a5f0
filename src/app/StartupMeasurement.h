#pragma once

// `tavrine --measure-startup`: shows the search panel at once and prints, on standard output, when it
// was first painted and when its first results were painted (each on the system's monotonic clock,
// in nanoseconds, so that whoever started the process can subtract its own start time), then the
// resident memory at that moment and once the start-up work (the initial load and import) is done,
// and quits.
//
//   panel-shown-ns 123456789
//   first-results-ns 123456789
//   rss-first-results-kib 51200
//   rss-idle-kib 53000

#include <QObject>
#include <QTimer>

namespace tavrine {

class AppModel;
class ShellWindows;

class StartupMeasurement : public QObject {
public:
    StartupMeasurement(AppModel& model, ShellWindows& windows, QObject* parent = nullptr);

    // Shows the panel and starts watching; quits the application when done (or after ten minutes).
    void start();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool rowsShown() const;
    void afterPaint(void (StartupMeasurement::*step)());
    void panelPainted();
    void resultsPainted();
    void checkIdle();

    AppModel& model_;
    ShellWindows& windows_;
    bool panelSeen_ = false;
    bool resultsSeen_ = false;
    bool waitingForResults_ = false;
    QTimer idlePoll_;
};

} // namespace tavrine
