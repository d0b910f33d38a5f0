#pragma once

#include <QHash>
#include <QKeyCombination>
#include <QObject>
#include <QSettings>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavrine {

// A global shortcut's name and the combination it has until the user records another.
struct ShortcutName {
    QString name;
    std::optional<QKeyCombination> defaultShortcut;

    friend bool operator==(const ShortcutName&, const ShortcutName&) = default;

    // "showSearch", Ctrl+Shift+Space: the platform's Command key is Ctrl here.
    static const ShortcutName& showSearch();
};

// The platform's part of a global shortcut: takes a key combination for the whole desktop and tells the
// registry when it is released.
class KeyGrabber {
public:
    virtual ~KeyGrabber() = default;
    // False when the combination cannot be taken (another program holds it).
    virtual bool grab(const QString& name, QKeyCombination combination) = 0;
    virtual void release(const QString& name) = 0;
};

// The application's global shortcuts: each name's recorded combination, kept in the settings under
// "tavrine.shortcuts." + name as its text ("Ctrl+Shift+Space"; an empty text when the user cleared it,
// no value while the default applies), the action run when it is released, and a signal when a
// shortcut changes. Main thread only.
class GlobalShortcutRegistry : public QObject {
    Q_OBJECT
public:
    explicit GlobalShortcutRegistry(std::shared_ptr<QSettings> settings, QObject* parent = nullptr);
    ~GlobalShortcutRegistry() override;

    static QString settingsKey(const QString& name);

    // The platform part, once it exists; every shortcut with an action is taken at once. May be null.
    void setKeyGrabber(KeyGrabber* grabber);

    // The current combination: the recorded one, the default while none was recorded (or the stored
    // text is unreadable), none when the user cleared it.
    std::optional<QKeyCombination> shortcut(const ShortcutName& name) const;
    // Records a combination, or clears the shortcut with none, and emits shortcutChanged.
    void setShortcut(const ShortcutName& name, std::optional<QKeyCombination> combination);
    // Forgets the recorded combination so that the default applies again.
    void resetShortcut(const ShortcutName& name);

    // Runs `action` whenever the shortcut's combination is released; there is no key-down action.
    void onKeyUp(const ShortcutName& name, std::function<void()> action);
    // Called by the key grabber when the shortcut of `name` was released.
    void keyReleased(const QString& name);

    // How a combination reads in the settings and beside the recorder ("Ctrl+Shift+Space").
    static QString displayText(QKeyCombination combination);

    // Whether the recorder takes a combination: one key with a name that is not itself a modifier,
    // held with Ctrl, Alt or Meta; a function key may stand alone or with Shift. Shift with a letter
    // would take typing away from every other program.
    static bool isRecordable(QKeyCombination combination);

    // While suspended no combination is taken from the desktop, so that the recorder receives the keys
    // of the current shortcut; resuming takes them again.
    void setSuspended(bool suspended);
    bool isSuspended() const { return suspended_; }

signals:
    void shortcutChanged(const QString& name);

private:
    struct Binding {
        ShortcutName name;
        std::function<void()> action;
    };

    void applyGrab(const ShortcutName& name);
    void changed(const ShortcutName& name);

    std::shared_ptr<QSettings> settings_;
    KeyGrabber* grabber_ = nullptr;
    bool suspended_ = false;
    QHash<QString, Binding> bindings_;
};

} // namespace tavrine
