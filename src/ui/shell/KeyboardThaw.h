#pragma once

// The hot key's press freezes the keyboard until this program has read it. Should the interface thread
// stop answering (a hang, a long stall), this watchdog thaws the keyboard from a thread of its own, so
// a program that hangs never holds the whole desktop's keyboard: keys then reach the window in front,
// as they would without the freeze.

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

struct xcb_connection_t;

namespace tavrine {

class KeyboardThaw : public QObject {
    Q_OBJECT

public:
    // Every `period` the watchdog asks the interface thread (this object's) for a sign of life; when
    // none comes within `patience`, it thaws the keyboard, and again every `patience` until one comes.
    KeyboardThaw(xcb_connection_t* connection, std::chrono::milliseconds period,
                 std::chrono::milliseconds patience, QObject* parent = nullptr);
    ~KeyboardThaw() override;

    KeyboardThaw(const KeyboardThaw&) = delete;
    KeyboardThaw& operator=(const KeyboardThaw&) = delete;

private:
    void watch();
    void thaw();

    xcb_connection_t* connection_;
    const std::chrono::milliseconds period_;
    const std::chrono::milliseconds patience_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t asked_ = 0;
    std::uint64_t answered_ = 0;
    bool stopping_ = false;
    std::thread watcher_;
};

} // namespace tavrine
