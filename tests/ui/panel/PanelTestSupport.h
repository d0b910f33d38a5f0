#pragma once

// A search panel on a real app model for widget tests: the model searches an in-memory
// NativeSearchStore holding entries made here, its clipboard, choosers and windows are fakes, and
// the panel is shown offscreen at the window's size.

#include "core/appearance/AppearanceSettingsStore.h"
#include "core/search/NativeSearchStore.h"
#include "model/AppModel.h"
#include "ui/panel/SearchPanelView.h"

#include "QtPrinters.h"
#include "support/ModelHarness.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tavrine::testing {

// Entries of each type, with the fields the rows show.
TavrineItem commandItem(const QString& name, const QString& command, const QStringList& tags = {});
TavrineItem groupItem(const QString& name, const std::vector<std::pair<QString, QString>>& variants);
TavrineItem bugItem(const QString& name, const QString& bugID, const QString& workaround);
TavrineItem scriptItem(const QString& name, const QString& language, const QString& description);
TavrineItem noteItem(const QString& name, const QString& notes, const QString& description = {});

struct PanelOptions {
    std::vector<TavrineItem> items;
    AppThemePreset theme = AppThemePreset::nativeGlass;
    AppFontPreset font = AppFontPreset::systemRounded;
    bool show = true;
    // The overlays the panel opens; none by default.
    PanelOverlayFactories overlays = {};
};

class PanelHarness {
public:
    explicit PanelHarness(PanelOptions options = {});
    ~PanelHarness();

    AppModel& model() const { return *model_; }
    SearchPanelView& panel() const { return *panel_; }
    NativeSearchStore& store() const { return *store_; }
    FakeClipboard& clipboard() const { return *clipboard_; }
    FakeChoosers& choosers() const { return *choosers_; }
    ShownWindows& windows() const { return *windows_; }
    int closeCount() const { return closes_; }
    QString libraryFolder() const { return folder_.path(); }

    template <typename T = QWidget> T* find(const QString& name) const { return panel_->findChild<T*>(name); }

    // Waits until the model is idle and the panel shows the visible results.
    bool settle(int timeoutMilliseconds = 5000) const;
    // Types into the focused widget as a user would, then settles.
    void type(const QString& text) const;
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;

private:
    QTemporaryDir folder_;
    std::shared_ptr<QSettings> settings_;
    std::shared_ptr<NativeSearchStore> store_;
    std::shared_ptr<FakeClipboard> clipboard_ = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeChoosers> choosers_ = std::make_shared<FakeChoosers>();
    std::shared_ptr<ShownWindows> windows_ = std::make_shared<ShownWindows>();
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<SearchPanelView> panel_;
    int closes_ = 0;
};

} // namespace tavrine::testing
