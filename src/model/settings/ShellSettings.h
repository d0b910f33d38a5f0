#pragma once

#include "model/settings/LaunchAtLogin.h"
#include "model/shortcuts/GlobalShortcutRegistry.h"

#include <QKeyCombination>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavrine {

// How the application meets the desktop: the shortcut that opens the search panel and whether the
// application starts when the user logs in.
class ShellSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString shortcutDescription READ shortcutDescription NOTIFY shortcutDescriptionChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)

public:
    // Without a shortcut registry no shortcut can be recorded.
    ShellSettings(std::shared_ptr<GlobalShortcutRegistry> shortcuts, std::shared_ptr<LaunchAtLogin> entry,
                  QObject* parent = nullptr);

    const QString& shortcutDescription() const { return shortcutDescription_; }
    // Whether the application starts when the user logs in, as last read from the desktop.
    bool launchAtLogin() const { return launchAtLogin_; }

    // Registers the shortcut that opens the search panel, calling `showSearch` from the main thread when
    // its keys are let go, and keeps its description current.
    void registerShortcut(std::function<void()> showSearch);
    // The combination that opens the search panel; none when the user cleared it.
    std::optional<QKeyCombination> searchShortcut() const;
    // Records the combination that opens the search panel (none clears it); false, changing nothing,
    // for a combination the recorder does not take or when there is no shortcut registry.
    bool recordSearchShortcut(std::optional<QKeyCombination> combination);
    // While the recorder listens, the desktop-wide shortcut is let go, so its keys reach the recorder.
    void setShortcutRecording(bool recording);
    // Writes or removes the autostart entry, then publishes what the desktop now says; a failure is
    // reported (statusReported).
    void setLaunchAtLogin(bool enabled);
    // Reads the autostart entry again (another program may have changed it).
    void refreshLaunchAtLogin();

signals:
    void shortcutDescriptionChanged();
    void launchAtLoginChanged();
    // A failure for the status line.
    void statusReported(const QString& text);

private:
    void refreshShortcutDescription();

    std::shared_ptr<GlobalShortcutRegistry> shortcuts_;
    std::shared_ptr<LaunchAtLogin> launchAtLoginEntry_;
    QString shortcutDescription_;
    bool launchAtLogin_ = false;
};

} // namespace tavrine
