#pragma once

// The application's menu, the same in the system tray and in the window that stands in for a missing
// tray: its items in order, their texts, and when each can be chosen.

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tavrine {

enum class ShellAction { search, importLibrary, rescan, settings, quit };

struct ShellMenuItem {
    QString text;
    std::optional<ShellAction> action; // none: a divider

    friend bool operator==(const ShellMenuItem&, const ShellMenuItem&) = default;
};

// "Search", "Import Markdown Directory...", "Rescan", a divider, "Settings", "Quit".
const std::vector<ShellMenuItem>& shellMenuItems();

// Rescan needs a library folder; every other item can always be chosen.
bool isShellActionEnabled(ShellAction action, bool libraryChosen);

// What each item does; the shell fills these in from the model.
struct ShellActions {
    std::function<void()> search;
    std::function<void()> importLibrary;
    std::function<void()> rescan;
    std::function<void()> settings;
    std::function<void()> quit;

    void run(ShellAction action) const;
};

} // namespace tavrine
