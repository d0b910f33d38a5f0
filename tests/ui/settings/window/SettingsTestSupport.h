#pragma once

// The settings window's view on a real app model for widget tests: an in-memory store, a temporary
// library folder and settings file, a shortcut registry without a desktop grab, and the view shown
// offscreen at the window's size.

#include "model/AppModel.h"
#include "ui/settings/SettingsView.h"

#include "QtPrinters.h"
#include "support/ModelHarness.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tavrine::testing {

struct SettingsOptions {
    bool library = true;
    AppThemePreset theme = AppThemePreset::nativeGlass;
    SettingsView::PageFactory pluginsPage{};
    // Entry files written into the library before it is chosen: relative path and contents.
    QList<QPair<QString, QString>> files{};
    // Run on the settings before the model reads them.
    std::function<void(QSettings&)> prepareSettings{};
};

class SettingsHarness {
public:
    explicit SettingsHarness(SettingsOptions options = {});
    ~SettingsHarness();

    AppModel& model() const { return *model_; }
    SettingsView& view() const { return *view_; }
    QSettings& settings() const { return *settings_; }
    FakeChoosers& choosers() const { return *choosers_; }
    QString libraryFolder() const { return folder_.path() + u"/library"_qs; }
    QString home() const { return folder_.path(); }

    template <typename T = QWidget> T* find(const QString& name) const { return view_->findChild<T*>(name); }
    void click(QWidget* target) const;
    // Waits until the model is quiet and the view has shown it.
    bool settle(int timeoutMilliseconds = 5000) const;

private:
    QTemporaryDir folder_;
    std::shared_ptr<QSettings> settings_;
    std::shared_ptr<FakeChoosers> choosers_ = std::make_shared<FakeChoosers>();
    std::shared_ptr<GlobalShortcutRegistry> shortcuts_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<SettingsView> view_;
};

// Writes a text file, making its folder.
void writeFile(const QString& path, const QByteArray& contents);

} // namespace tavrine::testing
