#pragma once

// SIGTERM, SIGINT and SIGHUP as a Qt signal on the main thread, so that a session's end or Ctrl+C quits
// the application the same way as the menu's Quit does. One instance per process.

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace tavrine {

class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tavrine
