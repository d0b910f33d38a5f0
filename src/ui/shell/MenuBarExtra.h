#pragma once

// The application's place on the desktop: a tray icon with the menu, or, where there is no tray, the
// window with the same actions (and one note on standard error saying so). A tray of the
// StatusNotifierItem kind gets the icon served off the interface thread, however slowly its bus answers;
// Qt's own tray icon serves an X11 tray and a start without the bus.

#include "ui/shell/ShellMenu.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <chrono>
#include <memory>

namespace tavrine {

class StatusNotifierItem;
class TraylessWindow;

class MenuBarExtra : public QObject {
public:
    explicit MenuBarExtra(ShellActions actions, QObject* parent = nullptr);
    ~MenuBarExtra() override;

    // Shows the tray icon when the desktop has a tray, else the window, whose line on the key that
    // opens the panel suits a Wayland session when `waylandSession`; the note on standard error says
    // why there is no tray icon (`whyNoTray`, else that the desktop has no tray). Called again once a
    // tray has come, the icon takes the window's place.
    void install(bool trayAvailable, bool waylandSession, const QString& whyNoTray = {});

    // Offers the icon to a tray of the StatusNotifierItem kind on the bus at `busAddress`, one that runs
    // now or starts later. Once a tray shows it, it takes the place of the window (or of Qt's icon); if
    // that tray goes, the window comes back until one shows it again.
    void offerStatusNotifierItem(const QString& busAddress);
    // Such a tray runs: the window stands in only if the icon has not come within `grace`.
    void awaitIcon(bool waylandSession, std::chrono::milliseconds grace);
    bool iconShown() const;

    // A tray of the older X11 kind runs (one that takes icons as embedded windows), found without
    // asking the session bus.
    static bool hasXEmbedTray();

    // Rescan can be chosen only while a library folder is chosen.
    void setLibraryChosen(bool chosen);
    // The text of the key that opens the search panel (the model's description of the shortcut), which
    // the window shows.
    void setShortcutDescription(const QString& description);

    // Shows the window again where the user put it away (a later start of tavrine asks for it).
    void bringBackWindow();

    QMenu& menu() { return menu_; }
    QSystemTrayIcon* trayIcon() const { return tray_.get(); }
    TraylessWindow* traylessWindow() const { return window_.get(); }
    StatusNotifierItem* statusNotifierItem() const { return item_.get(); }

private:
    void showIcon(bool shown);

    ShellActions actions_;
    QMenu menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<TraylessWindow> window_;
    std::unique_ptr<StatusNotifierItem> item_;
    bool waylandSession_ = false;
    bool libraryChosen_ = false;
    QString shortcutDescription_;
};

} // namespace tavrine
