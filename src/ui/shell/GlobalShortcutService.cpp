#include "ui/shell/GlobalShortcutService.h"

#include "ui/shell/KeyboardBridge.h"
#include "ui/shell/KeyboardThaw.h"
#include "ui/shell/X11Connection.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <xcb/xcb_keysyms.h>
// xkb.h names a structure member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <memory>

namespace tavrine {

namespace {

using namespace std::chrono_literals;

// A hung program holds the keyboard frozen by the hot key for at most about the sum of these.
constexpr auto thawCheckEvery = 1000ms;
constexpr auto thawAfterSilence = 750ms;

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
    x11::ModifierMap map{0, 0, 0, 0};
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    constexpr int firstModN = 3; // Shift, Lock and Control come first
    for (int modifier = firstModN; modifier < 8; ++modifier) {
        const auto bit = static_cast<x11::ModifierMask>(1 << modifier);
        for (int k = 0; k < perModifier; ++k) {
            const xcb_keycode_t keycode = keycodes[modifier * perModifier + k];
            if (keycode == 0)
                continue;
            for (int column = 0; column < 4; ++column) {
                switch (xcb_key_symbols_get_keysym(symbols, keycode, column)) {
                case 0xffe9: // Alt_L
                case 0xffea: // Alt_R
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

// One release per key when it is held down: the server then repeats presses only.
void askForDetectableAutoRepeat(xcb_connection_t* c) {
    xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION);
    xcb_discard_reply(c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD,
                                                  XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                                  XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0)
                             .sequence);
}

// The hot key's press holds back the keyboard's events until this program has read it (and the bridge
// has taken the keyboard); then they flow again.
void releaseHeldKeys(xcb_connection_t* c) {
    xcb_allow_events(c, XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
    xcb_flush(c);
}

} // namespace

GlobalShortcutService::GlobalShortcutService(std::shared_ptr<QSettings> settings, QObject* parent)
    : QObject(parent)
    , registry_(std::make_shared<GlobalShortcutRegistry>(std::move(settings))) {
    if (xcb_connection_t* c = x11::connection()) {
        askForDetectableAutoRepeat(c);
        xcb_flush(c);
        thaw_ = std::make_unique<KeyboardThaw>(c, thawCheckEvery, thawAfterSilence);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
    registry_->setKeyGrabber(this);
}

GlobalShortcutService::~GlobalShortcutService() {
    registry_->setKeyGrabber(nullptr);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool GlobalShortcutService::grab(const QString& name, QKeyCombination combination) {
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
    modifiers_ = readModifierMap(c, symbols.get());
    const std::optional<x11::ModifierMask> mask =
        x11::modifierMaskFor(combination.keyboardModifiers(), modifiers_);
    if (!mask)
        return false;

    Grab grab{combination, {}, *mask};
    if (xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(symbols.get(), *keysym)) {
        for (const xcb_keycode_t* keycode = keycodes; *keycode != XCB_NO_SYMBOL; ++keycode) {
            if (!grab.keycodes.contains(*keycode))
                grab.keycodes.append(*keycode);
        }
        std::free(keycodes);
    }
    if (grab.keycodes.isEmpty())
        return false;

    QList<xcb_void_cookie_t> cookies;
    for (const std::uint8_t keycode : std::as_const(grab.keycodes)) {
        for (const x11::ModifierMask locks : x11::lockVariants(modifiers_)) {
            // Keys go to the root window even while one of this program's windows has the focus. The
            // press freezes the keyboard until it is read: were this program busy, the grab would end
            // with the key's release, and the keys typed next would reach the window in front.
            cookies.append(xcb_grab_key_checked(c, 0, x11::rootWindow(),
                                                static_cast<std::uint16_t>(*mask | locks), keycode,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC));
        }
    }
    bool taken = true;
    for (const xcb_void_cookie_t cookie : std::as_const(cookies)) {
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            taken = false; // BadAccess: another client grabbed it first
            std::free(error);
        }
    }
    if (!taken) {
        ungrabOnServer(grab);
        return false;
    }
    grabs_.insert(name, grab);
    return true;
}

void GlobalShortcutService::ungrabOnServer(const Grab& grab) {
    xcb_connection_t* c = x11::connection();
    if (!c)
        return;
    for (const std::uint8_t keycode : grab.keycodes) {
        for (const x11::ModifierMask locks : x11::lockVariants(modifiers_))
            xcb_ungrab_key(c, keycode, x11::rootWindow(), static_cast<std::uint16_t>(grab.mask | locks));
    }
    xcb_flush(c);
}

// The keyboard layout changed: the same keys may now sit on other keycodes.
void GlobalShortcutService::regrabAll() {
    const QHash<QString, Grab> previous = grabs_;
    for (auto it = previous.cbegin(); it != previous.cend(); ++it)
        release(it.key());
    for (auto it = previous.cbegin(); it != previous.cend(); ++it)
        grab(it.key(), it->combination);
}

bool GlobalShortcutService::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || (grabs_.isEmpty() && !(bridge_ && bridge_->isRouting())))
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        const auto* mapping = static_cast<const xcb_mapping_notify_event_t*>(message);
        if (mapping->request != XCB_MAPPING_POINTER)
            QMetaObject::invokeMethod(this, &GlobalShortcutService::regrabAll, Qt::QueuedConnection);
        return false;
    }
    if (type == XCB_FOCUS_IN) {
        // The window the caught keys go to has the keyboard: the bridge lets go.
        const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
        if (bridge_ && focus->detail != XCB_NOTIFY_DETAIL_POINTER)
            bridge_->focusArrived(focus->event);
        return false;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    // A key for one of this program's windows may have to wait behind those the bridge sent there.
    if (key->event != x11::rootWindow() || (event->response_type & 0x80) != 0)
        return bridge_ && bridge_->takeWindowKey(message);

    // The shortcut's own key travels no further; other keys go to the bridge while it holds the
    // keyboard. The rest Qt sees too: it keeps its clock from them and drops them, having no window
    // there.
    if (type == XCB_KEY_PRESS) {
        const x11::ModifierMask state = x11::withoutLocks(key->state, modifiers_);
        for (auto it = grabs_.cbegin(); it != grabs_.cend(); ++it) {
            if (it->mask == state && it->keycodes.contains(key->detail)) {
                armed_.emplace(it.key(), key->detail);
                if (bridge_)
                    bridge_->begin(key->time);
                releaseHeldKeys(x11::connection());
                return false;
            }
        }
        const bool taken = bridge_ && bridge_->take(message);
        // Read as no shortcut's (the modifiers changed meanwhile), a press of a grabbed key still froze
        // the keyboard.
        releaseHeldKeys(x11::connection());
        return taken;
    }
    // The shortcut runs when its key comes up, whichever modifier was let go first.
    if (armed_ && armed_->second == key->detail) {
        const QString name = armed_->first;
        armed_.reset();
        lastActivation_ = key->time;
        if (bridge_)
            bridge_->shortcutReleased();
        QMetaObject::invokeMethod(
            this, [this, name] { registry_->keyReleased(name); }, Qt::QueuedConnection);
        return false;
    }
    return bridge_ && bridge_->take(message);
}

} // namespace tavrine
