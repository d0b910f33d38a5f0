/*
 * Joins the shortcut registry and the autostart entry to properties the settings window can watch.
 * Both properties are cached copies: each refresh method reads its source again and signals only
 * when the value differs. Key releases and registry changes arrive through queued calls, so they
 * are handled from the event loop after the code that raised them has returned.
 */
#include "model/settings/ShellSettings.h"

#include "model/StatusTexts.h"

#include <QMetaObject>
#include <QPointer>

namespace tavrine {

// The last initializer reads through launchAtLoginEntry_, so that member must stay declared before
// launchAtLogin_. The description reads as not set until registerShortcut looks up the real one.
ShellSettings::ShellSettings(std::shared_ptr<GlobalShortcutRegistry> shortcuts,
                             std::shared_ptr<LaunchAtLogin> entry, QObject* parent)
    : QObject(parent)
    , shortcuts_(std::move(shortcuts))
    , launchAtLoginEntry_(std::move(entry))
    , shortcutDescription_(status::shortcutNotSet)
    , launchAtLogin_(launchAtLoginEntry_->isRegistered()) {}

void ShellSettings::registerShortcut(std::function<void()> showSearch) {
    // The registry is shared and may outlive this object while still holding the action, hence the
    // QPointer in place of a plain this.
    shortcuts_->onKeyUp(ShortcutName::showSearch(),
                        [settings = QPointer<ShellSettings>(this), showSearch = std::move(showSearch)] {
                            if (!settings)
                                return;
                            QMetaObject::invokeMethod(
                                settings.data(),
                                [settings, showSearch] {
                                    if (settings)
                                        showSearch();
                                },
                                Qt::QueuedConnection);
                        });
    refreshShortcutDescription();
    connect(
        shortcuts_.get(), &GlobalShortcutRegistry::shortcutChanged, this,
        [this] { refreshShortcutDescription(); }, Qt::QueuedConnection);
}

void ShellSettings::refreshShortcutDescription() {
    const std::optional<QKeyCombination> shortcut = shortcuts_->shortcut(ShortcutName::showSearch());
    const QString text = shortcut ? GlobalShortcutRegistry::displayText(*shortcut) : status::shortcutNotSet;
    // The registry signals for each of its shortcuts, so unrelated changes also get here and end
    // at this comparison.
    if (shortcutDescription_ == text)
        return;
    shortcutDescription_ = text;
    emit shortcutDescriptionChanged();
}

std::optional<QKeyCombination> ShellSettings::searchShortcut() const {
    if (!shortcuts_)
        return std::nullopt;
    return shortcuts_->shortcut(ShortcutName::showSearch());
}

bool ShellSettings::recordSearchShortcut(std::optional<QKeyCombination> combination) {
    // isRecordable accepts only combinations that have a text, which is what setShortcut requires,
    // so its invalid_argument is not raised from here. A missing combination skips the check
    // because it means clearing.
    if (!shortcuts_ || (combination && !GlobalShortcutRegistry::isRecordable(*combination)))
        return false;
    shortcuts_->setShortcut(ShortcutName::showSearch(), combination);
    return true;
}

void ShellSettings::setShortcutRecording(bool recording) {
    if (shortcuts_)
        shortcuts_->setSuspended(recording);
}

void ShellSettings::setLaunchAtLogin(bool enabled) {
    try {
        launchAtLoginEntry_->setRegistered(enabled);
    } catch (const std::exception& error) {
        emit statusReported(status::couldNotChangeLaunchAtLogin(status::describe(error)));
    }
    // Runs after a failure too, so the property follows what is on disk and not what was asked
    // for.
    refreshLaunchAtLogin();
}

void ShellSettings::refreshLaunchAtLogin() {
    const bool registered = launchAtLoginEntry_->isRegistered();
    if (launchAtLogin_ == registered)
        return;
    launchAtLogin_ = registered;
    emit launchAtLoginChanged();
}

} // namespace tavrine
