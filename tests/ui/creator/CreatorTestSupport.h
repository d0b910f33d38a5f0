#pragma once

// The entry creator on a real app model for widget tests: the model's store is in memory, its
// library is a temporary folder written through a library whose writes a test can hold back or
// make fail, and the creator is shown offscreen, alone in a themed host or inside the search panel.

#include "core/Error.h"
#include "core/appearance/AppearanceSettingsStore.h"
#include "core/search/NativeSearchStore.h"
#include "model/AppModel.h"
#include "ui/creator/CreatorCommandVariant.h"
#include "ui/creator/CreatorEditor.h"
#include "ui/creator/CreatorField.h"
#include "ui/creator/CreatorFooter.h"
#include "ui/creator/CreatorOverlay.h"
#include "ui/creator/CreatorSection.h"
#include "ui/creator/CreatorTypePicker.h"
#include "ui/kit/Button.h"
#include "ui/kit/TextLabel.h"

#include "QtPrinters.h"
#include "support/ModelHarness.h"

#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace tavrine::testing {

// The library's own reader and writer, with writes that can be held at a gate and made to fail.
class GatedLibrary final : public LibraryIO {
public:
    ImportSummary importDirectory(const QString& root, const std::shared_ptr<SearchEngine>& engine) override {
        return real_.importDirectory(root, engine);
    }
    TavrineItem parse(const QString& filePath, const QString& root) override {
        return real_.parse(filePath, root);
    }
    QString write(const TavrineEntryDraft& draft, const QString& root) override {
        std::unique_lock lock(mutex_);
        ++writes_;
        written_.push_back(draft);
        opened_.wait(lock, [this] { return !held_; });
        if (failure_)
            throw IoError(*failure_);
        lock.unlock();
        return real_.write(draft, root);
    }

    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        opened_.notify_all();
    }
    void failWith(std::optional<QString> description) {
        std::lock_guard lock(mutex_);
        failure_ = std::move(description);
    }
    int writes() const {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    std::vector<TavrineEntryDraft> written() const {
        std::lock_guard lock(mutex_);
        return written_;
    }

private:
    MarkdownLibraryIO real_;
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool held_ = false;
    std::optional<QString> failure_;
    int writes_ = 0;
    std::vector<TavrineEntryDraft> written_;
};

struct CreatorOptions {
    bool library = true;
    AppThemePreset theme = AppThemePreset::nativeGlass;
    QList<IdentityBadgePreset> badges{};
    // Shows the creator inside the search panel, opened with its create button.
    bool inPanel = false;
};

class CreatorHarness {
public:
    explicit CreatorHarness(CreatorOptions options = {});
    ~CreatorHarness();

    AppModel& model() const { return *model_; }
    GatedLibrary& library() const { return *library_; }
    ShownWindows& windows() const { return *windows_; }
    FakeChoosers& choosers() const { return *choosers_; }
    QString libraryFolder() const { return folder_.path() + u"/library"_qs; }
    QWidget& host() const { return *host_; }
    // The creator shown now (none when the panel has closed it).
    CreatorOverlay* overlay() const;
    // Opens the creator again through the panel's create button.
    CreatorOverlay* openFromPanel() const;

    template <typename T = QWidget> T* find(const QString& name) const {
        CreatorOverlay* shown = overlay();
        return shown ? shown->findChild<T*>(name) : nullptr;
    }
    CreatorField* field(const QString& title) const { return find<CreatorField>(u"field:"_qs + title); }
    // The visible editor of that title.
    CreatorEditor* editor(const QString& title) const;
    CreatorFooter* footer() const { return overlay()->footer(); }
    QString stateLine() const { return footer()->stateLine()->text(); }
    QString destination() const { return footer()->destinationLine()->text(); }
    Button* createButton() const { return footer()->createButton(); }
    Button* cancelButton() const { return footer()->cancelButton(); }

    void typeInto(CreatorField* target, const QString& text) const;
    void typeInto(CreatorEditor* target, const QString& text) const;
    void click(QWidget* target) const;
    void chooseType(TavrineItemType type) const;
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    // Waits until the model is quiet and the views have shown it.
    bool settle(int timeoutMilliseconds = 5000) const;

private:
    QTemporaryDir folder_;
    std::shared_ptr<QSettings> settings_;
    std::shared_ptr<GatedLibrary> library_ = std::make_shared<GatedLibrary>();
    std::shared_ptr<FakeChoosers> choosers_ = std::make_shared<FakeChoosers>();
    std::shared_ptr<ShownWindows> windows_ = std::make_shared<ShownWindows>();
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<QWidget> host_;
    QPointer<CreatorOverlay> standalone_;
    bool inPanel_;
};

} // namespace tavrine::testing
