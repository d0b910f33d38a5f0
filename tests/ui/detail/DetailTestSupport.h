#pragma once

// The detail overlay on a real app model for widget tests: the model searches an in-memory store
// holding the entries given (every copy it counts is recorded here), its clipboard is a fake, and
// the overlay lies on a themed host of the panel card's size. Copy confirmations run on a clock
// the test advances by hand.

#include "core/search/NativeSearchStore.h"
#include "model/AppModel.h"
#include "model/detail/FeedbackClock.h"
#include "ui/detail/DetailOverlay.h"

#include "QtPrinters.h"
#include "support/ModelHarness.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace tavrine::testing {

// A clock that stands still until the test moves it; due calls run as it passes them, in order.
class ManualFeedbackClock final : public FeedbackClock {
public:
    Time now() const override { return now_; }
    void callAfter(Time delay, QObject* context, std::function<void()> fire) override;
    void advance(Time by);
    // Due calls that were dropped because their context was gone.
    int dropped() const { return dropped_; }

private:
    struct Pending {
        Time at;
        QPointer<QObject> context;
        std::function<void()> fire;
    };
    Time now_{0};
    int dropped_ = 0;
    std::multimap<Time, Pending> pending_;
};

// The in-memory store, counting the copies recorded per entry.
class CountingStore final : public SearchEngine {
public:
    CountingStore();

    void replaceAll(std::vector<TavrineItem> items) override { store_->replaceAll(std::move(items)); }
    void upsert(const TavrineItem& item) override { store_->upsert(item); }
    void deleteSourcePaths(const QStringList& paths) override { store_->deleteSourcePaths(paths); }
    std::vector<SearchResult> search(const QString& query, std::int64_t limit) override {
        return store_->search(query, limit);
    }
    void recordCopy(const QString& itemID) override;
    std::int64_t countItems() override { return store_->countItems(); }
    std::vector<TavrineItem> allItems() override { return store_->allItems(); }

    int copies(const QString& itemID) const;

private:
    std::shared_ptr<NativeSearchStore> store_;
    mutable std::mutex mutex_;
    std::map<QString, int> copies_;
};

// Entries of each type with every field the overlay shows.
TavrineItem fullCommand();
TavrineItem fullGroup(int variants = 2);
TavrineItem fullBug();
TavrineItem fullScript();
TavrineItem fullNote();

// A result of an entry with one match of `text` in `field`, ranged over all of it.
// How far a document is laid out, in characters from its start: its blocks are laid out in their order.
int laidOutTo(const QTextDocument& document);

SearchResult resultOf(const TavrineItem& item, SearchField field = SearchField::name,
                      const QString& text = {});

class DetailHarness {
public:
    explicit DetailHarness(const SearchResult& result, AppThemePreset theme = AppThemePreset::nativeGlass,
                           QSize size = QSize(744, 504));
    ~DetailHarness();

    AppModel& model() const { return *model_; }
    CountingStore& store() const { return *store_; }
    FakeClipboard& clipboard() const { return *clipboard_; }
    ManualFeedbackClock& clock() { return clock_; }
    DetailOverlay& overlay() const { return *overlay_; }
    QWidget& host() const { return *host_; }
    const std::vector<QUrl>& openedLinks() const { return opened_; }

    template <typename T = QWidget> T* find(const QString& name) const {
        return overlay_->findChild<T*>(name);
    }
    template <typename T = QWidget> QList<T*> findAll(const QString& name = {}) const {
        return overlay_->findChildren<T*>(name);
    }

    // Lets queued layouts and model work finish.
    void settle() const;

private:
    QTemporaryDir folder_;
    std::shared_ptr<QSettings> settings_;
    std::shared_ptr<CountingStore> store_ = std::make_shared<CountingStore>();
    std::shared_ptr<FakeClipboard> clipboard_ = std::make_shared<FakeClipboard>();
    ManualFeedbackClock clock_;
    std::vector<QUrl> opened_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<QWidget> host_;
    DetailOverlay* overlay_ = nullptr;
};

} // namespace tavrine::testing
