#pragma once

// The hot keys' grabs, held on a connection of this program's own to the X server and read by a thread
// of its own, so a busy interface thread delays nothing. A grab never freezes the keyboard: the server
// ends it by itself when the key comes up, also while this program is stopped. At a hot key's press
// the thread moves the keyboard focus at once to the catcher, a window of the interface thread's, so
// the keys typed next reach this program although no window of it can have the focus yet; focus is
// no grab, so the window manager's keys and clicks still work should the program stop. The thread
// then tells the catcher, through the server and so in the order of the keys there, of the press
// (with the focus it found), of the keys typed while the hot key is down, and of the release. Repeats
// of the hot key's own key are dropped. The thread never moves the focus back by itself: the keys caught
// so far wait, unread, for the interface thread, which alone can say where the hand-over ends without
// splitting what was typed (one part in the panel, the rest in the window before it); its focus moves go
// through this connection, ordered with the presses. Until then the thread takes the focus back when
// another program's window gets it (a window manager focusing the window before a panel that hid as the
// hot key came), for as long as the interface thread keeps answering: the thread asks it every
// `pingInterval`, and gives up once `longestSilence` passed without an answer, so a hung or stopped
// program never keeps the keyboard from the user's clicks, while a slow one keeps every key it is
// handing over, however long it takes. A stopped or hung program leaves the focus, no grab, on the
// catcher: a click or the window manager's keys move it on.

#include "desktop/X11Desktop.h"
#include "desktop/X11KeyMapping.h"

#include <QList>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

struct xcb_connection_t;

namespace tavrine {

// What the listener tells the catcher of a hot key, in a client message of type `messageType`.
struct HotKeyNotice {
    // A ping asks the interface thread to show it is reading; its `time` is the listener's clock.
    enum class Kind : std::uint8_t { press = 1, release = 2, ping = 3 };
    static constexpr const char* messageType = "_TAVRINE_HOT_KEY";

    Kind kind = Kind::press;
    x11::Timestamp time = 0;
    std::uint8_t keycode = 0;
    std::uint16_t state = 0;
    // The press's number, counted from 1.
    std::uint32_t press = 0;
    // Where the focus was when the press moved it to the catcher; none when it was not moved.
    std::optional<x11::InputFocus> focusBefore;

    std::array<std::uint32_t, 5> encode() const;
    static std::optional<HotKeyNotice> decode(const std::array<std::uint32_t, 5>& data);

    friend bool operator==(const HotKeyNotice&, const HotKeyNotice&) = default;
};

class HotKeyListener {
public:
    // Connects to the display Qt uses; `catcher` is a viewable window of the interface thread's
    // connection, which gets the notices and, where `setMovesFocus` asks for it, the focus.
    explicit HotKeyListener(x11::WindowId catcher);
    ~HotKeyListener();
    HotKeyListener(const HotKeyListener&) = delete;
    HotKeyListener& operator=(const HotKeyListener&) = delete;

    bool isConnected() const { return connection_ != nullptr; }

    // Grabs every keycode with every mask on the root window; false, holding none of them, when another
    // program holds one.
    bool grab(const QList<std::uint8_t>& keycodes, const QList<x11::ModifierMask>& masks);
    void ungrab(const QList<std::uint8_t>& keycodes, const QList<x11::ModifierMask>& masks);

    // Whether a press moves the focus to the catcher (someone hands the keys caught there on).
    void setMovesFocus(bool moves) { movesFocus_ = moves; }
    // While the keys typed after a hot key gather on the catcher, how often the interface thread is
    // asked whether it reads, and how long it may leave that unanswered before the focus is no longer
    // taken back for it.
    static constexpr std::chrono::milliseconds pingInterval{100};
    static constexpr std::chrono::milliseconds longestSilence{1000};

    // How many presses of a hot key this thread has read (and moved the focus for), from any thread.
    std::uint32_t presses() const { return presses_; }
    // The server time of the last of them.
    x11::Timestamp lastPressTime() const { return lastPressTime_; }
    // Moves the focus to `to` when `when` holds for the focus as it is then, unless a press after press
    // number `press` has moved it to the catcher. This thread makes the move, after the presses it has
    // read, so it never takes the keys typed after a later press elsewhere, and never waits for the
    // thread that asks. The catcher no longer takes the focus back once a move is made.
    using FocusCondition = std::function<bool(x11::InputFocus now)>;
    void moveFocus(x11::InputFocus to, std::uint32_t press, FocusCondition when);
    // The interface thread read a ping: what it had been sent up to then it has read.
    void pingRead(const HotKeyNotice& ping);

private:
    void run();
    void handle(const void* event);
    void tellCatcher(const HotKeyNotice& notice);
    void forwardKey(const void* keyEvent);
    void makeMoves();
    void catcherLostFocus();
    // Pings the interface thread while guarding; ends the guard when it has fallen silent.
    void keepGuarding();
    std::uint32_t clock() const;
    bool isOwnWindow(x11::WindowId window) const;
    void wake();

    xcb_connection_t* connection_ = nullptr;
    x11::WindowId root_ = 0;
    x11::WindowId catcher_ = 0;
    // The bits of a window's ID its creator's connection picks.
    std::uint32_t idMask_ = 0;
    std::uint32_t messageType_ = 0;
    int wakeFd_ = -1;
    std::atomic<bool> movesFocus_ = false;
    std::atomic<bool> stopping_ = false;
    // Written by the listening thread, the time first.
    std::atomic<std::uint32_t> presses_ = 0;
    std::atomic<x11::Timestamp> lastPressTime_ = 0;
    // Requests of the interface thread on the connection; the listening thread only reads events.
    std::mutex requests_;

    struct FocusMove {
        x11::InputFocus to;
        std::uint32_t press = 0;
        FocusCondition when;
    };
    std::mutex movesLock_;
    QList<FocusMove> moves_;

    // When the last ping the interface thread read was sent, on `clock()`.
    std::atomic<std::uint32_t> answeredPing_ = 0;

    // The listening thread's own state.
    // The catcher takes the focus back from another client's window, until a move asked for is made or
    // the interface thread falls silent.
    bool guarding_ = false;
    std::uint32_t lastPing_ = 0;
    std::uint32_t pings_ = 0;
    std::optional<std::uint8_t> held_;

    std::thread thread_;
};

} // namespace tavrine
