#pragma once

namespace tavrine {

// The application's two windows, owned by the user interface: the floating search panel and the
// settings window. Each is created on first use and kept.
class AppWindows {
public:
    virtual ~AppWindows() = default;

    virtual bool isSearchPanelVisible() const = 0;
    // Positions, raises and (when it was hidden) fades in the panel, and activates the application.
    virtual void presentSearchPanel() = 0;
    // Fades the panel out when it is visible.
    virtual void hideSearchPanel() = 0;
    // Shows the settings window, centred and raised.
    virtual void showSettingsWindow() = 0;
};

} // namespace tavrine
