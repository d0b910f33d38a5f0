#pragma once

// The model's windows port: the search panel and the settings window, each controller created on
// first use and kept for the life of the process.

#include "model/ports/AppWindows.h"
#include "ui/shell/SearchPanelController.h"
#include "ui/shell/SettingsWindowController.h"

#include <functional>
#include <memory>

namespace tavrine {

class WindowActivator;

class ShellWindows final : public AppWindows {
public:
    explicit ShellWindows(const WindowActivator* activator = nullptr);
    ~ShellWindows() override;

    // What the panel shows and what its close action does; set once the model exists, before the panel
    // is first shown.
    void setSearchPanelContent(SearchPanelController::ContentFactory makeContent,
                               std::function<void()> closeAction);
    void setSettingsContent(SettingsWindowController::ContentFactory makeContent);

    // Called when a controller is created (the shell connects to its signals).
    void setOnSearchPanelCreated(std::function<void(SearchPanelController&)> created) {
        onPanelCreated_ = std::move(created);
    }

    SearchPanelController& searchPanel();
    SettingsWindowController& settings();
    // Whether the controllers exist yet.
    SearchPanelController* existingSearchPanel() const { return panel_.get(); }
    SettingsWindowController* existingSettings() const { return settings_.get(); }

    // Destroys both windows with their views (before the model they show goes away).
    void releaseWindows();

    bool isSearchPanelVisible() const override;
    bool isSearchPanelActive() const;
    void presentSearchPanel() override;
    void hideSearchPanel() override;
    void showSettingsWindow() override;

private:
    const WindowActivator* activator_;
    SearchPanelController::ContentFactory makePanelContent_;
    std::function<void()> closePanel_;
    SettingsWindowController::ContentFactory makeSettingsContent_;
    std::function<void(SearchPanelController&)> onPanelCreated_;
    std::unique_ptr<SearchPanelController> panel_;
    std::unique_ptr<SettingsWindowController> settings_;
};

} // namespace tavrine
