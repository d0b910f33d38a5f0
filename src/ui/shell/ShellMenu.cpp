/*
 * Holds the menu as one fixed list of items, the rule for which of them can be chosen, and the
 * step from a chosen action to the callback stored for it.
 */
#include "ui/shell/ShellMenu.h"

namespace tavrine {

const std::vector<ShellMenuItem>& shellMenuItems() {
    static const std::vector<ShellMenuItem> items{
        {u"Search"_qs, ShellAction::search},
        {u"Import Markdown Directory..."_qs, ShellAction::importLibrary},
        {u"Rescan"_qs, ShellAction::rescan},
        {QString(), std::nullopt},
        {u"Settings"_qs, ShellAction::settings},
        {u"Quit"_qs, ShellAction::quit},
    };
    return items;
}

bool isShellActionEnabled(ShellAction action, bool libraryChosen) {
    // Only rescan without a library gives false; rescan with one, or quit without one, gives true.
    return action != ShellAction::rescan || libraryChosen;
}

void ShellActions::run(ShellAction action) const {
    const std::function<void()>* chosen = nullptr;
    switch (action) {
    case ShellAction::search:
        chosen = &search;
        break;
    case ShellAction::importLibrary:
        chosen = &importLibrary;
        break;
    case ShellAction::rescan:
        chosen = &rescan;
        break;
    case ShellAction::settings:
        chosen = &settings;
        break;
    case ShellAction::quit:
        chosen = &quit;
        break;
    }
    // Calling an empty std::function throws, so an action nobody filled in does nothing.
    if (chosen && *chosen)
        (*chosen)();
}

} // namespace tavrine
