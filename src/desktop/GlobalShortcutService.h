#pragma once

// The global hot keys on an X server (also under XWayland, where they reach only X clients): the
// shortcut registry's key grabber. Each shortcut's key is grabbed on the root window for every keycode
// that types it, once per combination of the lock keys, so Caps Lock and Num Lock do not disarm it;
// the action runs when the key is released. The grabs live on a thread of their own (HotKeyListener),
// which moves the focus at the press to a window of this program's, the catcher: the keys typed straight
// after the hot key land there and go to the panel through the keyboard bridge.

#include "desktop/X11Desktop.h"
#include "desktop/X11KeyMapping.h"
#include "model/shortcuts/GlobalShortcutRegistry.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSettings>

#include <memory>
#include <optional>

namespace tavrine {

class HotKeyListener;
class KeyboardBridge;

class GlobalShortcutService : public QObject, public KeyGrabber, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // The registry keeps the shortcuts in `settings`; the service takes their keys from now on.
    explicit GlobalShortcutService(std::shared_ptr<QSettings> settings, QObject* parent = nullptr);
    ~GlobalShortcutService() override;

    const std::shared_ptr<GlobalShortcutRegistry>& registry() const { return registry_; }

    // Catches the keys typed after a hot key until the panel has the focus; may be null, and then the
    // focus stays where it is.
    void setKeyboardBridge(KeyboardBridge* bridge);

    // Whether the shortcut's key is held by this program: false without an X server, or when another
    // program took the combination first.
    bool isGrabbed(const QString& name) const { return grabs_.contains(name); }

    // The server time of the last release that ran a shortcut (0 before the first): the user's action
    // that windows opened by it are activated for.
    x11::Timestamp lastActivationTime() const { return lastActivation_; }

    // KeyGrabber
    bool grab(const QString& name, QKeyCombination combination) override;
    void release(const QString& name) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // The combination could not be taken: another program holds it, or the key has no keycode here.
    void grabFailed(const QString& name, QKeyCombination combination);

private:
    struct Grab {
        QKeyCombination combination;
        QList<std::uint8_t> keycodes;
        x11::ModifierMask mask = 0;
    };

    bool grabOnServer(const QString& name, QKeyCombination combination);
    void ungrabOnServer(const Grab& grab);
    void regrabAll();
    // A notice of the listener, which the catcher got.
    void noticed(const void* clientMessage);

    std::shared_ptr<GlobalShortcutRegistry> registry_;
    // The bridge may go first (a test's own).
    QPointer<KeyboardBridge> bridge_;
    QHash<QString, Grab> grabs_;
    x11::ModifierMap modifiers_;
    // The shortcut whose key is down, and its keycode: the release of that key runs it.
    std::optional<std::pair<QString, std::uint8_t>> armed_;
    x11::Timestamp lastActivation_ = 0;
    // The window the listener's notices go to and the keys typed after a hot key; 0 without an X server.
    x11::WindowId catcher_ = 0;
    std::uint32_t noticeType_ = 0;
    std::unique_ptr<HotKeyListener> listener_;
};

} // namespace tavrine
