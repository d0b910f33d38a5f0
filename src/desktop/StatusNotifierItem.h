#pragma once

// The application's icon in a tray of the StatusNotifierItem kind (the one most desktops run), with its
// menu (com.canonical.dbusmenu), served through libdbus on a connection and a thread of its own. The
// tray and the bus may take as long as they like to answer: the interface thread never waits for them.
// What the tray asks is answered on that thread from a copy of the menu; what the user chooses comes
// back to this object's thread as queued signals.

#include "desktop/TrayMenuEntry.h"

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

namespace tavrine {

class StatusNotifierItem : public QObject {
    Q_OBJECT

public:
    // Starts offering the icon on the bus at `busAddress` (as DBUS_SESSION_BUS_ADDRESS names it) to
    // whichever watcher runs there, now or later. `askAgain` is how soon an unanswered registration is
    // sent again (then less and less often): a watcher still starting may drop what it is asked.
    StatusNotifierItem(const QString& busAddress, const QString& title, const QIcon& icon,
                       std::vector<TrayMenuEntry> menu,
                       std::chrono::milliseconds askAgain = std::chrono::milliseconds(2000),
                       QObject* parent = nullptr);
    // Takes the icon off the bus; a thread still opening its connection ends with the process.
    ~StatusNotifierItem() override;

    // The tray shows the menu as it is from now on.
    void setMenu(std::vector<TrayMenuEntry> menu);
    // A watcher with a tray behind it has taken the icon.
    bool isShown() const;
    // The name the icon has on the bus, once it has one.
    QString serviceName() const;

    // The object path of the menu, as the item's Menu property gives it.
    static constexpr const char* menuPath = "/MenuBar";
    static constexpr const char* itemPath = "/StatusNotifierItem";

signals:
    void shownChanged(bool shown);
    // The icon was clicked (or the tray asks for its menu) at `at`, on the screen.
    void activated(QPoint at);
    // The menu's entry at `index` (counted in the list given, separators too) was chosen.
    void chosen(int index);

public:
    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace tavrine
