// AppModel: the search shortcut and launch at login, as the settings window sets them.

#include "model/AppModel.h"

#include "model/StatusTexts.h"

namespace tavrine {

std::optional<QKeyCombination> AppModel::searchShortcut() const {
    if (!shortcuts_)
        return std::nullopt;
    return shortcuts_->shortcut(ShortcutName::showSearch());
}

bool AppModel::recordSearchShortcut(std::optional<QKeyCombination> combination) {
    // Without a combination the recordability check is passed over and the empty value goes on to
    // setShortcut; false means that nothing was handed over.
    if (!shortcuts_ || (combination && !GlobalShortcutRegistry::isRecordable(*combination)))
        return false;
    shortcuts_->setShortcut(ShortcutName::showSearch(), combination);
    return true;
}

void AppModel::setShortcutRecording(bool recording) {
    if (shortcuts_)
        shortcuts_->setSuspended(recording);
}

void AppModel::setLaunchAtLogin(bool enabled) {
    try {
        // Whether this succeeds or throws, the entry is read back afterwards, so launchAtLogin_
        // follows what is registered rather than what was asked for.
        launchAtLoginEntry_->setRegistered(enabled);
    } catch (const std::exception& error) {
        setStatusText(status::couldNotChangeLaunchAtLogin(status::describe(error)));
    }
    refreshLaunchAtLogin();
}

void AppModel::refreshLaunchAtLogin() {
    const bool registered = launchAtLoginEntry_->isRegistered();
    // With false stored and false read back after a failed switch-on, no signal goes out.
    if (launchAtLogin_ == registered)
        return;
    launchAtLogin_ = registered;
    emit launchAtLoginChanged();
}

} // namespace tavrine
