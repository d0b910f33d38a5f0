#pragma once

// What the tests that run a real app model share: turning the event loop until something holds, fakes
// of the services the desktop provides, and a model set up to answer at once.

#include "core/appearance/AppearanceSettingsStore.h"
#include "model/AppModel.h"
#include "model/ports/FileManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

namespace tavrine::testing {

// Runs the event loop until `done` holds or the time is up; returns whether it holds.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMilliseconds = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMilliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for a while.
inline void spin(int milliseconds) {
    waitUntil([] { return false; }, milliseconds);
}

// Keeps every text copied.
class FakeClipboard final : public Clipboard {
public:
    void setText(const QString& text) override { texts.append(text); }
    QStringList texts;
};

// Answers with the folder and file the test sets (none until it does), and keeps what was asked and
// where each chooser was to open.
class FakeChoosers final : public Choosers {
public:
    std::optional<QString> chooseFolder(const QString& title, const QString& prompt,
                                        const QString& startFolder) override {
        requests.append(title + u'/' + prompt);
        startFolders.append(startFolder);
        return folder;
    }
    std::optional<QString> chooseFile(const QString& title, const QString& prompt,
                                      const QString& startFolder) override {
        requests.append(title + u'/' + prompt);
        startFolders.append(startFolder);
        return file;
    }
    std::optional<QString> folder;
    std::optional<QString> file;
    QStringList requests;
    QStringList startFolders;
};

// Keeps every item it was asked to show.
class FakeFileManager final : public FileManager {
public:
    void showItem(const QString& path) override { shown.append(path); }
    QStringList shown;
};

// Windows in which the panel counts as shown throughout; counts the calls for the settings window.
class ShownWindows final : public AppWindows {
public:
    bool isSearchPanelVisible() const override { return true; }
    void presentSearchPanel() override {}
    void hideSearchPanel() override {}
    void showSettingsWindow() override { ++settingsShown; }
    int settingsShown = 0;
};

// A settings file of its own in `folder`, holding `theme` where one is given.
inline std::shared_ptr<QSettings> testSettings(const QString& folder,
                                               std::optional<AppThemePreset> theme = std::nullopt) {
    auto settings = std::make_shared<QSettings>(folder + u"/tavrine.conf"_qs, QSettings::IniFormat);
    if (theme)
        AppearanceSettingsStore::saveTheme(*theme, *settings);
    return settings;
}

// A model over `store` that registers no desktop shortcut and searches 1 ms after the last key.
inline AppModelOptions testModelOptions(std::shared_ptr<SearchEngine> store) {
    AppModelOptions options;
    options.store = std::move(store);
    options.registerShortcuts = false;
    options.searchDebounce = std::chrono::milliseconds(1);
    return options;
}

} // namespace tavrine::testing
