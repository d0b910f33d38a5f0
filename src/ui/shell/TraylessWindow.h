#pragma once

// Stands in for the tray icon where the desktop has no tray (plain X servers, GNOME without its
// AppIndicator extension): a small ordinary window holding the menu's items as buttons, with the same
// texts and the same rule for Rescan, under a line that says which key opens the search panel. It
// comes up without taking the focus (it appears at login, while the user may be typing elsewhere) and
// takes no keys: it is used with the mouse. The user's close minimises it: it is the application's only
// handle on such a desktop, and the application keeps running. Mapped unmanaged (weston), it lies above
// every window: it steps aside while one of the application's windows with a level is shown (the
// panel, Settings, a chooser), and its Hide button puts it away until tavrine is started again.

#include "ui/shell/ShellMenu.h"

#include <QHash>
#include <QWidget>

class QLabel;
class QPushButton;

namespace tavrine {

// The window's line on the key that opens the search panel, for the shortcut's description from the
// model (its keys, or the text for none). In a Wayland session the key reaches the application only
// from X11 windows: the line says how to bind `tavrine --toggle` in the desktop instead.
QString traylessShortcutHint(const QString& shortcutDescription, bool waylandSession);

// Whether the window is mapped unmanaged (override-redirect) under the window manager of that name.
// Weston gives every X11 window it manages the keyboard when it maps it, whatever the window asks for,
// so the keys the user types at login would be lost; an unmanaged window it shows and never focuses.
bool traylessWindowUnmanaged(const QByteArray& windowManagerName);

class TraylessWindow : public QWidget {
public:
    // `unmanaged`: mapped past the window manager (see traylessWindowUnmanaged()).
    TraylessWindow(ShellActions actions, bool waylandSession, bool unmanaged, QWidget* parent = nullptr);
    ~TraylessWindow() override;

    void setLibraryChosen(bool chosen);
    // The shortcut's description from the model: its keys, or the text for none.
    void setShortcutDescription(const QString& description);
    QString shortcutHint() const;

    // The button of an action ("menuAction:<text>" is its object name).
    QPushButton* button(ShellAction action) const { return buttons_.value(action); }
    // The button that puts an unmanaged window away; none for a managed one.
    QPushButton* hideButton() const { return hideButton_; }

    // Hides the window until bringBack().
    void putAway();
    // Shows the window again after putAway(), unless it steps aside.
    void bringBack();
    bool isPutAway() const { return putAway_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Shown unless put away or while another window of a level is shown; `changed` is a window being shown
    // or hidden right now, `shown` what it becomes.
    void followOtherWindows(const QWidget* changed = nullptr, bool shown = false);

    ShellActions actions_;
    bool waylandSession_;
    bool unmanaged_;
    bool putAway_ = false;
    // Hidden while another window of the application's is shown.
    bool steppedAside_ = false;
    QHash<ShellAction, QPushButton*> buttons_;
    QLabel* shortcutHint_;
    QPushButton* hideButton_ = nullptr;
};

} // namespace tavrine
