#pragma once

// Fakes of the model's services and a fixture that builds a model on them, in a temporary home.

#include "core/library/MarkdownImporter.h"
#include "core/library/MarkdownParser.h"
#include "core/library/TavrineError.h"
#include "model/AppModel.h"
#include "model/library/LibraryFingerprint.h"
#include "model/shortcuts/GlobalShortcutRegistry.h"
#include "support/ScriptedPluginRunner.h"

#include "QtPrinters.h"
#include "support/ModelHarness.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QPromise>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tavrine::testing {

inline TavrineItem makeItem(const QString& name, const QString& id = {}) {
    TavrineItem item;
    item.id = id.isEmpty() ? u"id-"_qs + name : id;
    item.type = TavrineItemType::note;
    item.name = name;
    item.sourcePath = u"/library/"_qs + name + u".md"_qs;
    item.relativePath = name + u".md"_qs;
    item.notes = u"notes of "_qs + name;
    return item;
}

inline SearchResult resultFor(const TavrineItem& item) {
    SearchResult result;
    result.id = item.id;
    result.item = item;
    result.matchedText = item.name;
    return result;
}

inline std::vector<SearchResult> resultsNamed(std::initializer_list<const char16_t*> names) {
    std::vector<SearchResult> results;
    for (const char16_t* name : names)
        results.push_back(resultFor(makeItem(QString::fromUtf16(name))));
    return results;
}

// A search engine in memory whose every operation can be made to fail, and whose searches and copy
// counts can be held until the test releases them. Calls come from the model's thread pool.
class ScriptedEngine final : public SearchEngine {
public:
    // A search waiting for its answer: the test fills in the answer or the error, then finishes the
    // promise the search waits on.
    struct HeldSearch {
        QString query;
        std::shared_ptr<QPromise<void>> released;
        std::vector<SearchResult> answer;
        std::exception_ptr error;
    };

    // What the engine was asked, in order: "search:<query>", "count", "allItems", "replaceAll:<n>",
    // "upsert:<name>", "recordCopy:<id>".
    QStringList calls() const {
        const std::lock_guard lock(mutex_);
        return calls_;
    }
    QStringList searches() const {
        QStringList found;
        for (const QString& call : calls()) {
            if (call.startsWith(u"search:"_qs))
                found.append(call.mid(7));
        }
        return found;
    }
    qsizetype callCount(const QString& prefix) const {
        qsizetype count = 0;
        for (const QString& call : calls())
            count += call.startsWith(prefix) ? 1 : 0;
        return count;
    }

    void setItems(std::vector<TavrineItem> items) {
        const std::lock_guard lock(mutex_);
        items_ = std::move(items);
    }
    std::vector<TavrineItem> items() const {
        const std::lock_guard lock(mutex_);
        return items_;
    }
    // A fixed answer for a query instead of the name match.
    void answer(const QString& query, std::vector<SearchResult> results) {
        const std::lock_guard lock(mutex_);
        answers_[query] = std::move(results);
    }

    // Makes the operation named like a call ("search", "count", "allItems", "replaceAll", "upsert",
    // "recordCopy") throw the library's database error with this message; none stops that.
    void fail(const QString& operation, std::optional<QString> message = u"The disk is full."_qs) {
        const std::lock_guard lock(mutex_);
        if (message)
            failures_[operation] = *message;
        else
            failures_.remove(operation);
    }

    // Searches wait until the test answers them with release() or failHeld().
    void holdSearches(bool hold) {
        const std::lock_guard lock(mutex_);
        holdSearches_ = hold;
    }
    qsizetype heldSearchCount() const {
        const std::lock_guard lock(mutex_);
        return static_cast<qsizetype>(held_.size());
    }
    QString heldQuery(qsizetype index) const {
        const std::lock_guard lock(mutex_);
        return held_.at(static_cast<std::size_t>(index)).query;
    }
    void release(qsizetype index, std::vector<SearchResult> results) {
        std::shared_ptr<QPromise<void>> released;
        {
            const std::lock_guard lock(mutex_);
            HeldSearch& held = held_.at(static_cast<std::size_t>(index));
            held.answer = std::move(results);
            released = held.released;
        }
        released->finish();
    }
    void failHeld(qsizetype index, const QString& message) {
        std::shared_ptr<QPromise<void>> released;
        {
            const std::lock_guard lock(mutex_);
            HeldSearch& held = held_.at(static_cast<std::size_t>(index));
            held.error = std::make_exception_ptr(TavrineError::database(message));
            released = held.released;
        }
        released->finish();
    }

    // recordCopy waits until openCopies().
    void holdCopies() {
        const std::lock_guard lock(mutex_);
        copiesOpen_ = false;
    }
    void openCopies() {
        {
            const std::lock_guard lock(mutex_);
            copiesOpen_ = true;
        }
        copiesChanged_.notify_all();
    }

    // Lets every held search and copy go, with empty answers.
    void releaseAll() {
        openCopies();
        const std::lock_guard lock(mutex_);
        holdSearches_ = false;
        for (HeldSearch& held : held_)
            held.released->finish();
    }

    ~ScriptedEngine() override { releaseAll(); }

    void replaceAll(std::vector<TavrineItem> items) override {
        const std::lock_guard lock(mutex_);
        calls_.append(u"replaceAll:"_qs + QString::number(items.size()));
        throwIfFailing(u"replaceAll"_qs);
        items_ = std::move(items);
    }
    void upsert(const TavrineItem& item) override {
        const std::lock_guard lock(mutex_);
        calls_.append(u"upsert:"_qs + item.name);
        throwIfFailing(u"upsert"_qs);
        std::erase_if(items_, [&](const TavrineItem& kept) { return kept.sourcePath == item.sourcePath; });
        items_.push_back(item);
    }
    void deleteSourcePaths(const QStringList& sourcePaths) override {
        const std::lock_guard lock(mutex_);
        std::erase_if(items_, [&](const TavrineItem& kept) { return sourcePaths.contains(kept.sourcePath); });
    }
    std::vector<SearchResult> search(const QString& query, std::int64_t limit) override {
        std::unique_lock lock(mutex_);
        calls_.append(u"search:"_qs + query);
        throwIfFailing(u"search"_qs);
        if (holdSearches_) {
            auto released = std::make_shared<QPromise<void>>();
            released->start();
            const std::size_t index = held_.size();
            held_.push_back({query, released, {}, {}});
            QFuture<void> future = released->future();
            lock.unlock();
            future.waitForFinished();
            lock.lock();
            HeldSearch& held = held_[index];
            if (held.error)
                std::rethrow_exception(held.error);
            return held.answer;
        }
        return answerToLocked(query, limit);
    }
    // What a search of `query` finds when it is not held.
    std::vector<SearchResult> answerTo(const QString& query, std::int64_t limit = 20) const {
        const std::lock_guard lock(mutex_);
        return answerToLocked(query, limit);
    }
    std::vector<SearchResult> answerToLocked(const QString& query, std::int64_t limit) const {
        if (const auto fixed = answers_.constFind(query); fixed != answers_.cend())
            return *fixed;
        std::vector<SearchResult> found;
        for (const TavrineItem& item : items_) {
            if (static_cast<std::int64_t>(found.size()) >= limit)
                break;
            if (query.isEmpty() || item.name.toString().contains(query, Qt::CaseInsensitive) ||
                (item.bugID && *item.bugID == query))
                found.push_back(resultFor(item));
        }
        return found;
    }
    void recordCopy(const QString& itemID) override {
        std::unique_lock lock(mutex_);
        copiesChanged_.wait(lock, [&] { return copiesOpen_; });
        calls_.append(u"recordCopy:"_qs + itemID);
        throwIfFailing(u"recordCopy"_qs);
    }
    std::int64_t countItems() override {
        const std::lock_guard lock(mutex_);
        calls_.append(u"count"_qs);
        throwIfFailing(u"count"_qs);
        return static_cast<std::int64_t>(items_.size());
    }
    std::vector<TavrineItem> allItems() override {
        const std::lock_guard lock(mutex_);
        calls_.append(u"allItems"_qs);
        throwIfFailing(u"allItems"_qs);
        return items_;
    }

private:
    // Callers hold the mutex.
    void throwIfFailing(const QString& operation) const {
        if (const auto failure = failures_.constFind(operation); failure != failures_.cend())
            throw TavrineError::database(*failure);
    }

    mutable std::mutex mutex_;
    std::condition_variable copiesChanged_;
    std::vector<TavrineItem> items_;
    QHash<QString, std::vector<SearchResult>> answers_;
    QHash<QString, QString> failures_;
    QStringList calls_;
    bool holdSearches_ = false;
    bool copiesOpen_ = true;
    std::deque<HeldSearch> held_;
};

class FakeWindows final : public AppWindows {
public:
    bool isSearchPanelVisible() const override { return panelVisible; }
    void presentSearchPanel() override {
        ++presented;
        panelVisible = true;
    }
    void hideSearchPanel() override {
        ++hidden;
        panelVisible = false;
    }
    void showSettingsWindow() override { ++settingsShown; }

    bool panelVisible = false;
    int presented = 0;
    int hidden = 0;
    int settingsShown = 0;
};

class FixedClock final : public Clock {
public:
    Timestamp now() const override { return time; }
    ScheduleCalendar calendar() const override { return {QTimeZone(QByteArrayLiteral("Europe/Berlin"))}; }
    Timestamp time = 1'700'000'000;
};

// The plugin engine on the model's plugin root (with a runner that starts no process) that records the
// library changes the model hands it instead of arming automations, and can be made to refuse them. The
// app-launch event goes on to the engine, which has no plugins.
class RecordingPluginManager final : public PluginManager {
public:
    struct Emitted {
        PluginTriggerEvent trigger;
        PluginEventContext context;
        std::optional<QString> libraryPath;
    };

    RecordingPluginManager(const QString& root, bool enabled, std::shared_ptr<Clock> clock)
        : PluginManager(root, enabled, std::make_shared<ScriptedPluginRunner>(), std::move(clock)) {}

    void emitAutomations(PluginTriggerEvent trigger, const PluginEventContext& context,
                         const std::optional<QString>& libraryPath, Timestamp now,
                         const ScheduleCalendar& calendar) override {
        if (trigger == PluginTriggerEvent::appLaunch)
            return PluginManager::emitAutomations(trigger, context, libraryPath, now, calendar);
        if (refusal)
            throw TavrineError::database(*refusal);
        emitted.push_back({trigger, context, libraryPath});
    }
    void setLibraryWriteHook(LibraryWriteHook newHook) override {
        hook = newHook;
        PluginManager::setLibraryWriteHook(std::move(newHook));
    }

    // A succeeded run of a plugin that writes the library, started by an event of that depth (none:
    // a run without an event).
    void reportLibraryWrite(const QString& pluginID, const QString& runID, std::optional<qint64> eventDepth) {
        InstalledPlugin plugin;
        plugin.manifest.id = pluginID;
        PluginRunContext context;
        context.runID = runID;
        context.pluginID = pluginID;
        if (eventDepth) {
            context.event = PluginEventContext{};
            context.event->causalDepth = *eventDepth;
        }
        PluginRunRecord record;
        record.id = runID;
        record.pluginID = pluginID;
        hook(plugin, context, record);
    }

    std::optional<QString> refusal;
    std::vector<Emitted> emitted;
    LibraryWriteHook hook;
};

// The Markdown importer, parser and writer, with imports that can be held after they have read the library
// and before they store it, and failures on demand.
class GatedLibraryIO final : public LibraryIO {
public:
    void hold() {
        const std::lock_guard lock(mutex_);
        open_ = false;
    }
    void letGo() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    int heldImports() const {
        const std::lock_guard lock(mutex_);
        return held_;
    }
    int imports() const {
        const std::lock_guard lock(mutex_);
        return imports_;
    }
    // Files parsed one by one (as an import of a few changes does); whole imports are not counted.
    int parses() const {
        const std::lock_guard lock(mutex_);
        return parses_;
    }
    void failImports(std::optional<QString> message) {
        const std::lock_guard lock(mutex_);
        importFailure_ = std::move(message);
    }
    void failParsing(std::optional<QString> message) {
        const std::lock_guard lock(mutex_);
        parseFailure_ = std::move(message);
    }

    ImportSummary importDirectory(const QString& rootPath,
                                  const std::shared_ptr<SearchEngine>& engine) override {
        {
            const std::lock_guard lock(mutex_);
            if (importFailure_)
                throw TavrineError::database(*importFailure_);
        }
        MarkdownImporter::ParsedLibrary parsed =
            MarkdownImporter(MarkdownParser(), nullptr).parseDirectory(rootPath);
        {
            std::unique_lock lock(mutex_);
            ++held_;
            changed_.wait(lock, [&] { return open_; });
            --held_;
        }
        const auto imported = static_cast<std::int64_t>(parsed.entries.size());
        engine->replaceAll(std::move(parsed.entries));
        const std::lock_guard lock(mutex_);
        ++imports_;
        return {imported, std::move(parsed.issues)};
    }
    TavrineItem parse(const QString& filePath, const QString& rootPath) override {
        {
            const std::lock_guard lock(mutex_);
            ++parses_;
            if (parseFailure_)
                throw TavrineError::database(*parseFailure_);
        }
        return MarkdownLibraryIO().parse(filePath, rootPath);
    }
    QString write(const TavrineEntryDraft& draft, const QString& rootPath) override {
        return MarkdownLibraryIO().write(draft, rootPath);
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int held_ = 0;
    int imports_ = 0;
    int parses_ = 0;
    std::optional<QString> importFailure_;
    std::optional<QString> parseFailure_;
};

// Points an XDG home somewhere else for a while.
class XdgHome {
public:
    XdgHome(const char* variable, const QString& path)
        : variable_(variable)
        , previous_(qgetenv(variable)) {
        qputenv(variable, QFile::encodeName(path));
    }
    ~XdgHome() { qputenv(variable_, previous_); }
    XdgHome(const XdgHome&) = delete;
    XdgHome& operator=(const XdgHome&) = delete;

private:
    const char* variable_;
    QByteArray previous_;
};

struct DataHome : XdgHome {
    explicit DataHome(const QString& path)
        : XdgHome("XDG_DATA_HOME", path) {}
};

struct ConfigHome : XdgHome {
    explicit ConfigHome(const QString& path)
        : XdgHome("XDG_CONFIG_HOME", path) {}
};

// Writes an entry file; returns its path.
inline QString writeEntry(const QString& root, const QString& relativePath, const QString& name,
                          const QString& extra = {}) {
    const QString path = root + u'/' + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write((u"---\nschema: tavrine/v1\ntype: note\nname: "_qs + name + u"\n"_qs + extra +
                u"---\nBody of "_qs + name + u"\n"_qs)
                   .toUtf8());
    return path;
}

// A model over fakes in a home of its own. Tests set `options` and the fakes before create().
class ModelTest : public ::testing::Test {
protected:
    ModelTest() {
        settings = std::make_shared<QSettings>(home.filePath(u"tavrine.conf"_qs), QSettings::IniFormat);
        options.store = engine;
        options.registerShortcuts = false;
        options.searchDebounce = std::chrono::milliseconds(5);
        options.watch.period = std::chrono::milliseconds(60);
        options.watch.settle = std::chrono::milliseconds(10);
        library = home.filePath(u"library"_qs);
        QDir().mkpath(library);
    }
    ~ModelTest() override {
        // Nothing may stay blocked on a thread the model waits for when it goes.
        engine->releaseAll();
        gatedIO->letGo();
        if (model)
            waitUntil([&] { return model->isIdle(); });
        model.reset();
    }

    AppServices services() {
        AppServices given;
        given.settings = settings;
        given.clipboard = clipboard;
        given.choosers = choosers;
        given.windows = windows;
        given.shortcuts = shortcuts;
        given.clock = clock;
        given.library = libraryIO;
        given.pluginManagerFactory = [this](const QString& root, bool enabled) {
            auto manager = std::make_unique<RecordingPluginManager>(root, enabled, clock);
            pluginRoot = root;
            plugins = manager.get();
            return manager;
        };
        return given;
    }

    AppModel& create() {
        AppModel::Creation creation = AppModel::create(options, services());
        EXPECT_TRUE(creation.error.isEmpty()) << creation.error.toStdString();
        model = std::move(creation.model);
        return *model;
    }

    // Waits until the model has nothing pending or under way.
    void idle() {
        ASSERT_TRUE(waitUntil([&] { return model->isIdle(); }));
    }

    // Creates the model and waits for its initial load.
    AppModel& createLoaded() {
        create();
        idle();
        return *model;
    }

    // Chooses the library folder and waits for its import.
    void chooseLibrary() {
        choosers->folder = library;
        model->library().chooseImportRoot();
        idle();
    }

    QTemporaryDir home;
    QString library;
    std::shared_ptr<QSettings> settings;
    std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
    std::shared_ptr<GatedLibraryIO> gatedIO = std::make_shared<GatedLibraryIO>();
    std::shared_ptr<LibraryIO> libraryIO = gatedIO;
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeChoosers> choosers = std::make_shared<FakeChoosers>();
    std::shared_ptr<FakeWindows> windows = std::make_shared<FakeWindows>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    std::shared_ptr<GlobalShortcutRegistry> shortcuts;
    AppModelOptions options;
    RecordingPluginManager* plugins = nullptr;
    QString pluginRoot;
    std::unique_ptr<AppModel> model;
};

// Every file below `root`, hidden ones too, as sorted paths relative to it.
inline QStringList filesBelow(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// A key grabber that grants every grab and remembers what it holds.
class RecordingGrabber final : public KeyGrabber {
public:
    bool grab(const QString& name, QKeyCombination combination) override {
        grabbed[name] = combination;
        return true;
    }
    void release(const QString& name) override { grabbed.remove(name); }
    QHash<QString, QKeyCombination> grabbed;
};

} // namespace tavrine::testing
