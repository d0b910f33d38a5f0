/*
 * Builds a settings view over a live model and takes both down again. The constructor prepares
 * settings and entry files first, then creates the model, optionally imports the library, and only
 * then shows the view, settling between stages. Tests drive widgets through click and call settle
 * before checking results that the model produces asynchronously.
 */
#include "SettingsTestSupport.h"

#include "core/search/NativeSearchStore.h"
#include "ui/theme/MotionSettings.h"

#include <QDir>
#include <QFile>

namespace tavrine::testing {
namespace {

class NoWindows final : public AppWindows {
public:
    bool isSearchPanelVisible() const override { return false; }
    void presentSearchPanel() override {}
    void hideSearchPanel() override {}
    void showSettingsWindow() override {}
};

} // namespace

void writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed assertion returns from this function only, so the caller carries on without the
    // file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(contents);
}

SettingsHarness::SettingsHarness(SettingsOptions options)
    : settings_(testSettings(folder_.path(), options.theme)) {
    // Page fades and theme cross-fades are pictures over the widgets; the tests look at the widgets.
    MotionSettings::setReduceMotion(true);
    if (options.prepareSettings)
        options.prepareSettings(*settings_);
    QDir().mkpath(libraryFolder());
    // A path such as "a/b.txt" lands in library/a/b.txt, with writeFile making the subfolder. This
    // happens even when options.library is false; the folder is then just not imported.
    for (const auto& [path, text] : options.files)
        writeFile(libraryFolder() + u'/' + path, text.toUtf8());
    shortcuts_ = std::make_shared<GlobalShortcutRegistry>(settings_);
    AppModelOptions modelOptions;
    modelOptions.store = NativeSearchStore::inMemory();
    modelOptions.searchDebounce = std::chrono::milliseconds(1);
    AppServices services;
    services.settings = settings_;
    services.clipboard = std::make_shared<FakeClipboard>();
    services.choosers = choosers_;
    services.windows = std::make_shared<NoWindows>();
    services.shortcuts = shortcuts_;
    services.launchAtLogin = std::make_shared<LaunchAtLogin>(folder_.path() + u"/autostart"_qs, QStringList(),
                                                             u"/usr/bin/tavrine"_qs);
    model_ = AppModel::create(modelOptions, services).model;
    settle();
    if (options.library) {
        // The model shares this chooser object, so the folder must be set before the import asks
        // for it.
        choosers_->folder = libraryFolder();
        model_->library().chooseImportRoot();
        settle();
    }
    view_ = std::make_unique<SettingsView>(*model_, options.pluginsPage);
    view_->resize(640, 780);
    view_->show();
    QApplication::setActiveWindow(view_.get());
    settle();
}

SettingsHarness::~SettingsHarness() {
    waitUntil([this] { return model_->isIdle(); }, 5000);
    // The view holds a reference to the model, so it goes first.
    view_.reset();
    QCoreApplication::processEvents();
    model_.reset();
}

void SettingsHarness::click(QWidget* target) const {
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->isVisible()) << target->objectName().toStdString();
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
    QCoreApplication::processEvents();
}

bool SettingsHarness::settle(int timeoutMilliseconds) const {
    const bool quiet = waitUntil([this] { return model_->isIdle(); }, timeoutMilliseconds);
    QCoreApplication::processEvents();
    // Reports the wait alone: false means the model was still busy at the timeout, whatever the
    // events processed since have done.
    return quiet;
}

} // namespace tavrine::testing
