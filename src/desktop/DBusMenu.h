#pragma once

// The tray icon's menu as com.canonical.dbusmenu serves it, on the item's connection and thread: a root
// (id 0) whose children are the entries, the entry at index i having the id i + 1. Each question is
// answered from a copy of the menu as it is then.

#include "desktop/TrayMenuEntry.h"

#include <dbus/dbus.h>

#include <functional>
#include <vector>

namespace tavrine {

class DBusMenu {
public:
    struct Snapshot {
        std::vector<TrayMenuEntry> entries;
        // Counts the menu's changes, as the tray's layout revision.
        unsigned int revision = 0;
    };

    // Serves the menu at `path` (which must outlive it). `menu` gives the menu as it is now; `chosen`
    // hears of the entry the user chose, by its index; both are called on this thread.
    DBusMenu(DBusConnection* connection, const char* path, std::function<Snapshot()> menu,
             std::function<void(int index)> chosen);
    ~DBusMenu();
    DBusMenu(const DBusMenu&) = delete;
    DBusMenu& operator=(const DBusMenu&) = delete;

    // Tells the tray the menu has changed, so that it asks for the layout again.
    void sendLayoutUpdated(unsigned int revision);

private:
    static DBusHandlerResult message(DBusConnection*, DBusMessage* call, void* menu);
    DBusHandlerResult answer(DBusMessage* call);
    // An event on the entry `id`: a click chooses it, if it can be chosen. False for no such entry.
    bool event(const std::vector<TrayMenuEntry>& entries, int id, const char* kind);

    DBusConnection* connection_;
    const char* path_;
    std::function<Snapshot()> menu_;
    std::function<void(int)> chosen_;
};

} // namespace tavrine
