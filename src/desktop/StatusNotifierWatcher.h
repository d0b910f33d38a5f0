#pragma once

// The tray's watcher on the session bus: the start asks it whether a tray runs, the icon registers with it.

#include "desktop/DBusMessages.h"

namespace tavrine::statusNotifierWatcher {

inline constexpr const char* service = "org.kde.StatusNotifierWatcher";
inline constexpr const char* path = "/StatusNotifierWatcher";
// The bus's word that a watcher came or went.
inline constexpr const char* ownerChangedRule =
    "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
    "member='NameOwnerChanged',arg0='org.kde.StatusNotifierWatcher'";

// Whether a tray shows the icons the watcher knows.
inline DBusMessage* hostRegisteredCall() {
    return propertyCall(service, path, service, "IsStatusNotifierHostRegistered");
}

} // namespace tavrine::statusNotifierWatcher
