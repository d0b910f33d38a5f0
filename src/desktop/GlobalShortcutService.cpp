/*
 * Grabs key combinations on the X server and runs the shortcut each belongs to. The service is the
 * registry's key grabber: a grab is kept by name with its keycodes and modifier mask, and placed
 * through the listener. Hot keys come back as client messages to the catcher window, which the
 * native event filter reads: a press arms the matching shortcut, and the release of the same key
 * runs it. Keys that reach the catcher go to the keyboard bridge, if one is set. `modifiers_` is
 * shared by grabbing, ungrabbing and matching, and is read afresh when a grab is placed.
 */
#include "desktop/GlobalShortcutService.h"

#include "desktop/HotKeyListener.h"
#include "desktop/KeyboardBridge.h"
#include "desktop/X11Connection.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <xcb/xcb_keysyms.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tavrine {

namespace {

using KeySymbols = std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)>;

KeySymbols keySymbols(xcb_connection_t* c) {
    return KeySymbols(xcb_key_symbols_alloc(c), &xcb_key_symbols_free);
}

// Which of Mod1..Mod5 hold Alt, Super, Num Lock and Scroll Lock on this server.
x11::ModifierMap readModifierMap(xcb_connection_t* c, xcb_key_symbols_t* symbols) {
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> reply(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr), &std::free);
    if (!reply)
        return {};
    // Zero means that no modifier was found for the key.
    x11::ModifierMap map{0, 0, 0, 0};
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    constexpr int firstModN = 3; // Shift, Lock and Control come first
    for (int modifier = firstModN; modifier < 8; ++modifier) {
        // The modifier's number is its bit in an X state mask: Mod1 is number 3, so its bit is 1
        // << 3 = 8.
        const auto bit = static_cast<x11::ModifierMask>(1 << modifier);
        for (int k = 0; k < perModifier; ++k) {
            // The reply is one flat table with a row for each modifier. With 4 keycodes per
            // modifier, the second one of Mod1 is at 3 * 4 + 1 = 13.
            const xcb_keycode_t keycode = keycodes[modifier * perModifier + k];
            // Zero fills the unused places of a row.
            if (keycode == 0)
                continue;
            // A key may carry the wanted keysym only in a shifted or second-group column, so the
            // first four are looked through.
            for (int column = 0; column < 4; ++column) {
                switch (xcb_key_symbols_get_keysym(symbols, keycode, column)) {
                case 0xffe9: // Alt_L
                case 0xffea: // Alt_R
                    // The first modifier that holds Alt is kept, and likewise for Super; for the
                    // two lock keys below, the last one found counts.
                    map.alt = map.alt ? map.alt : bit;
                    break;
                case 0xffeb: // Super_L
                case 0xffec: // Super_R
                    map.super = map.super ? map.super : bit;
                    break;
                case 0xff7f: // Num_Lock
                    map.numLock = bit;
                    break;
                case 0xff14: // Scroll_Lock
                    map.scrollLock = bit;
                    break;
                default:
                    break;
                }
            }
        }
    }
    return map;
}

} // namespace

GlobalShortcutService::GlobalShortcutService(std::shared_ptr<QSettings> settings, QObject* parent)
    : QObject(parent)
    , registry_(std::make_shared<GlobalShortcutRegistry>(std::move(settings))) {
    if (x11::connection()) {
        catcher_ = x11::createKeyCatcher();
        noticeType_ = x11::atom(HotKeyNotice::messageType);
        listener_ = std::make_unique<HotKeyListener>(catcher_);
        // A listener that could not connect is let go, so a listener that is set is one that had
        // its connection. Without one, each grab fails.
        if (!listener_->isConnected())
            listener_.reset();
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
    registry_->setKeyGrabber(this);
}

// The order matters: the bridge's functions hold a plain pointer to the listener, so they are
// cleared before it goes, and the registry forgets this grabber before the listener is gone. The
// catcher window goes last, since the listener was made with it.
GlobalShortcutService::~GlobalShortcutService() {
    if (bridge_)
        bridge_->setCatcherFocus({});
    registry_->setKeyGrabber(nullptr);
    listener_.reset();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    x11::destroyWindow(catcher_);
}

void GlobalShortcutService::setKeyboardBridge(KeyboardBridge* bridge) {
    // The bridge set before loses its functions, so that it no longer reaches the listener through
    // them.
    if (bridge_)
        bridge_->setCatcherFocus({});
    bridge_ = bridge;
    if (!listener_)
        return;
    listener_->setMovesFocus(bridge != nullptr);
    if (bridge) {
        // The functions capture the plain pointer, not this object. They must be cleared before
        // the listener goes, which the destructor does.
        HotKeyListener* listener = listener_.get();
        bridge->setCatcherFocus(
            {[listener] { return listener->presses(); }, [listener] { return listener->lastPressTime(); },
             [listener](x11::InputFocus to, std::uint32_t press, KeyboardBridge::FocusCondition when) {
                 listener->moveFocus(to, press, std::move(when));
             }});
    }
}

bool GlobalShortcutService::grab(const QString& name, QKeyCombination combination) {
    // A name has one grab at most. The old one is gone even when the new one fails.
    release(name);
    if (grabOnServer(name, combination))
        return true;
    emit grabFailed(name, combination);
    return false;
}

void GlobalShortcutService::release(const QString& name) {
    const auto found = grabs_.constFind(name);
    if (found == grabs_.cend())
        return;
    ungrabOnServer(*found);
    grabs_.erase(found);
    // A shortcut released between its key's press and release no longer runs.
    if (armed_ && armed_->first == name)
        armed_.reset();
}

bool GlobalShortcutService::grabOnServer(const QString& name, QKeyCombination combination) {
    xcb_connection_t* c = x11::connection();
    if (!c)
        return false;
    const std::optional<x11::Keysym> keysym = x11::keysymFor(combination.key());
    if (!keysym)
        return false;
    KeySymbols symbols = keySymbols(c);
    // Read again for each grab, because the modifiers may have moved since the last one.
    modifiers_ = readModifierMap(c, symbols.get());
    const std::optional<x11::ModifierMask> mask =
        x11::modifierMaskFor(combination.keyboardModifiers(), modifiers_);
    if (!mask)
        return false;

    Grab grab{combination, {}, *mask};
    if (xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(symbols.get(), *keysym)) {
        // The list ends with XCB_NO_SYMBOL. A keysym can sit on several keys, and each keycode is
        // taken once.
        for (const xcb_keycode_t* keycode = keycodes; *keycode != XCB_NO_SYMBOL; ++keycode) {
            if (!grab.keycodes.contains(*keycode))
                grab.keycodes.append(*keycode);
        }
        // The library allocates the list with malloc and leaves it to the caller to free.
        std::free(keycodes);
    }
    if (grab.keycodes.isEmpty())
        return false;

    QList<x11::ModifierMask> masks;
    // A grab matches the modifier state exactly, lock keys included, so one is needed for each
    // combination of locks. Control (4) with Num Lock on Mod2 (16) is grabbed as 4 | 16 = 20.
    for (const x11::ModifierMask locks : x11::lockVariants(modifiers_))
        masks.append(static_cast<x11::ModifierMask>(*mask | locks));
    if (!listener_ || !listener_->grab(grab.keycodes, masks))
        return false;
    // Entered only after the listener took the grab, so a failed one leaves nothing to undo.
    grabs_.insert(name, grab);
    return true;
}

void GlobalShortcutService::ungrabOnServer(const Grab& grab) {
    if (!listener_)
        return;
    QList<x11::ModifierMask> masks;
    // Builds the same masks as grabOnServer did, as long as `modifiers_` is what it was then.
    for (const x11::ModifierMask locks : x11::lockVariants(modifiers_))
        masks.append(static_cast<x11::ModifierMask>(grab.mask | locks));
    listener_->ungrab(grab.keycodes, masks);
}

// The keyboard layout changed: the same keys may now sit on other keycodes.
void GlobalShortcutService::regrabAll() {
    // A copy, since release() takes entries out of `grabs_`. Everything is released before
    // anything is grabbed: the first grab reads the new modifiers, while ungrabbing needs the old
    // ones.
    const QHash<QString, Grab> previous = grabs_;
    for (auto it = previous.cbegin(); it != previous.cend(); ++it)
        release(it.key());
    // A combination the new layout cannot give emits grabFailed and stays out of `grabs_`.
    for (auto it = previous.cbegin(); it != previous.cend(); ++it)
        grab(it.key(), it->combination);
}

bool GlobalShortcutService::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || catcher_ == 0)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client. Without this mask a sent client message
    // would read as 128 + 33 = 161 and miss its case.
    const std::uint8_t type = event->response_type & 0x7f;
    switch (type) {
    case XCB_MAPPING_NOTIFY:
        // A change of the pointer's buttons moves no keys. The regrab is queued, so it runs after
        // this filter has returned.
        if (static_cast<const xcb_mapping_notify_event_t*>(message)->request != XCB_MAPPING_POINTER &&
            !grabs_.isEmpty())
            QMetaObject::invokeMethod(this, &GlobalShortcutService::regrabAll, Qt::QueuedConnection);
        return false;
    case XCB_FOCUS_IN: {
        // The window the caught keys go to has the keyboard: the bridge lets go.
        const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
        // A focus event with the pointer detail only says that the pointer is in the window, not
        // that the window was given the focus.
        if (bridge_ && focus->detail != XCB_NOTIFY_DETAIL_POINTER)
            bridge_->focusArrived(focus->event);
        return false;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto* notice = static_cast<const xcb_client_message_event_t*>(message);
        if (notice->window != catcher_ || notice->type != noticeType_ || notice->format != 32)
            return false;
        noticed(message);
        return true;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        // xcb gives press and release the same layout, so one type reads both.
        const auto* key = static_cast<const xcb_key_press_event_t*>(message);
        if (key->event == catcher_) {
            // Typed after a hot key, straight to the catcher or through the listener while the hot key
            // was down: the panel's.
            if (bridge_)
                bridge_->takeCaught(message);
            return true;
        }
        // A key for one of this program's windows may have to wait behind those sent there.
        return bridge_ && bridge_->takeWindowKey(message);
    }
    default:
        return false;
    }
}

void GlobalShortcutService::noticed(const void* clientMessage) {
    const auto* message = static_cast<const xcb_client_message_event_t*>(clientMessage);
    std::array<std::uint32_t, 5> data;
    // Copies the message's five 32-bit values, 20 bytes; the format of 32 was checked before the
    // call.
    std::memcpy(data.data(), message->data.data32, sizeof message->data.data32);
    const std::optional<HotKeyNotice> notice = HotKeyNotice::decode(data);
    if (!notice)
        return;
    if (notice->kind == HotKeyNotice::Kind::ping) {
        // This thread reads on: the listener keeps the focus on the catcher for it.
        if (listener_)
            listener_->pingRead(*notice);
        return;
    }
    if (notice->kind == HotKeyNotice::Kind::press) {
        // A new press replaces the one before, so at most one shortcut waits for its release.
        armed_.reset();
        // The locks are taken out before comparing, as the stored mask has none: Control with Num
        // Lock on, 20 in the example of grabOnServer, has to match 4.
        const x11::ModifierMask state = x11::withoutLocks(notice->state, modifiers_);
        for (auto it = grabs_.cbegin(); it != grabs_.cend(); ++it) {
            if (it->mask == state && it->keycodes.contains(notice->keycode)) {
                armed_.emplace(it.key(), notice->keycode);
                break;
            }
        }
        // Only a notice that names the focus held before starts the bridge; any other press is
        // just reported to it as read.
        if (bridge_ && notice->focusBefore)
            bridge_->begin(catcher_, *notice->focusBefore, notice->press);
        else if (bridge_)
            bridge_->pressRead(notice->press);
        return;
    }
    // The shortcut runs when its key comes up, whichever modifier was let go first.
    if (!armed_ || armed_->second != notice->keycode) {
        // No shortcut's (the keyboard's layout changed meanwhile): the focus goes back.
        if (bridge_)
            bridge_->end();
        return;
    }
    // Copied, because resetting `armed_` destroys the string it holds.
    const QString name = armed_->first;
    armed_.reset();
    lastActivation_ = notice->time;
    if (bridge_)
        bridge_->shortcutReleased();
    // Queued, so that the shortcut runs from the event loop and not inside the event filter. The
    // call takes its own copy of the name, and Qt discards it if this object is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, name] { registry_->keyReleased(name); }, Qt::QueuedConnection);
}

} // namespace tavrine
