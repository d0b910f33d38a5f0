#pragma once

// Keeps the keys typed between the global hot key and the search panel taking the keyboard focus.
// When the hot key is released the bridge takes the whole keyboard; the keys it catches wait until
// the panel is shown and are then handed to the panel's window in the order they were typed. The
// bridge lets go as soon as the panel has the focus, when it is hidden again, or after a second at
// the most, so a window manager that never focuses the panel cannot keep the keyboard from the user.

#include "ui/shell/X11Desktop.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <chrono>

namespace tavrine {

class KeyboardBridge : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // The longest the keyboard is held.
    static constexpr std::chrono::milliseconds longestHold{1000};
    // Keys kept while the panel is not shown yet; more are dropped (nobody types this fast).
    static constexpr qsizetype keptKeyEvents = 256;

    explicit KeyboardBridge(QObject* parent = nullptr);
    ~KeyboardBridge() override;

    // Takes the keyboard at the time of the hot key's release. Does nothing without an X server or
    // when another program holds the keyboard.
    void begin(x11::Timestamp time);
    // The caught keys go to this window from now on; the bridge ends once it has the focus.
    void deliverTo(QWindow* window);
    // Gives the keyboard back; keys caught and not yet delivered go to the window when there is one.
    void end();

    bool isActive() const { return active_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void forward(QByteArray event);
    void flush();

    bool active_ = false;
    x11::Timestamp time_ = 0;
    QPointer<QWindow> target_;
    QList<QByteArray> waiting_;
    QTimer limit_;
};

} // namespace tavrine
