/*
 * Creates the search panel and settings controllers on demand from stored factories, and passes
 * the model's show and hide requests on to them. The content setters must run before the first use
 * of a controller, which is built with whatever is stored then. Questions about the panel and
 * hiding it never create it.
 */
#include "ui/shell/ShellWindows.h"

namespace tavrine {

ShellWindows::ShellWindows(const WindowActivator* activator)
    : activator_(activator) {}

ShellWindows::~ShellWindows() = default;

void ShellWindows::setSearchPanelContent(SearchPanelController::ContentFactory makeContent,
                                         std::function<void()> closeAction) {
    makePanelContent_ = std::move(makeContent);
    closePanel_ = std::move(closeAction);
}

void ShellWindows::setSettingsContent(SettingsWindowController::ContentFactory makeContent) {
    makeSettingsContent_ = std::move(makeContent);
}

SearchPanelController& ShellWindows::searchPanel() {
    if (!panel_) {
        panel_ = std::make_unique<SearchPanelController>(makePanelContent_, closePanel_, activator_);
        // The hook runs before the caller gets the panel, so signals are connected before its
        // first show.
        if (onPanelCreated_)
            onPanelCreated_(*panel_);
    }
    return *panel_;
}

SettingsWindowController& ShellWindows::settings() {
    if (!settings_)
        settings_ = std::make_unique<SettingsWindowController>(makeSettingsContent_, activator_);
    return *settings_;
}

// The factories stay stored, so a later searchPanel() or settings() would build a new controller.
void ShellWindows::releaseWindows() {
    panel_.reset();
    settings_.reset();
}

bool ShellWindows::isSearchPanelVisible() const {
    return panel_ && panel_->isPanelVisible();
}

bool ShellWindows::isSearchPanelActive() const {
    return panel_ && panel_->isPanelActive();
}

void ShellWindows::presentSearchPanel() {
    searchPanel().show();
}

void ShellWindows::hideSearchPanel() {
    if (panel_)
        panel_->animateOut();
}

void ShellWindows::showSettingsWindow() {
    settings().show();
}

} // namespace tavrine
