// The application model over a generated library: how long a start takes to show results on an existing
// database, what the model adds to a search between the keystroke and the published results (beside the
// engine's own search of the same queries, in the same run), and what the folder watch costs.
// Memory: resident and allocator figures after the start, after the queries, over repeated whole-library
// re-imports and around a large change, with or without four long notes (1, 2, 3.5 and 5 MB).
// Usage: bench-model [--entries N] [--queries K] [--idle-seconds S] [--changes C] [--long-notes 0|1]
//                    [--reimports R] [--large-change F]
//   (defaults 10000 entries, 300 queries, 20 idle seconds, 5 changed files, no long notes, 3 re-imports,
//   a large change of a tenth of the files)
// Last line: "model-vs-engine: R at N entries", R = keystroke-to-published p99 / engine search p99.

#include "core/ProcessMemory.h"
#include "core/search/NativeSearchStore.h"
#include "core/text/TextSlabs.h"
#include "model/AppModel.h"
#include "model/StatusTexts.h"
#include "model/library/LibraryRescanReason.h"
#include "model/library/LibraryWatch.h"
#include "support/LibraryGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <numeric>
#include <optional>
#include <random>
#include <sys/resource.h>
#include <vector>

using namespace tavrine;

namespace {

class NoClipboard final : public Clipboard {
public:
    void setText(const QString&) override {}
};

class FolderChooser final : public Choosers {
public:
    explicit FolderChooser(QString folder)
        : folder_(std::move(folder)) {}
    std::optional<QString> chooseFolder(const QString&, const QString&, const QString&) override {
        return folder_;
    }
    std::optional<QString> chooseFile(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }

private:
    QString folder_;
};

class NoWindows final : public AppWindows {
public:
    bool isSearchPanelVisible() const override { return visible_; }
    void presentSearchPanel() override { visible_ = true; }
    void hideSearchPanel() override { visible_ = false; }
    void showSettingsWindow() override {}

private:
    bool visible_ = true; // the searches and imports run with the panel shown
};

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Resident memory and what the allocator holds: in use, free but kept, and its arenas.
struct MemoryFigures {
    double residentMB = 0;
    double inUseMB = 0;
    double freeHeldMB = 0;
    int arenas = 0;
    double textSlabsMB = 0; // entries' texts kept apart, not counted in allocated
};

MemoryFigures memoryFigures() {
    MemoryFigures figures;
    QFile status(u"/proc/self/status"_qs);
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                figures.residentMB = line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    const struct mallinfo2 info = ::mallinfo2();
    figures.inUseMB = double(info.uordblks + info.hblkhd) / (1024 * 1024);
    figures.freeHeldMB = double(info.fordblks) / (1024 * 1024);
    figures.textSlabsMB = double(text::TextSlabs::slabsInUse() * text::TextSlabs::slabBytes) / (1024 * 1024);
    char* buffer = nullptr;
    size_t size = 0;
    if (FILE* stream = ::open_memstream(&buffer, &size)) {
        ::malloc_info(0, stream);
        std::fclose(stream);
        for (const char* at = buffer; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at)
            ++figures.arenas;
        std::free(buffer);
    }
    return figures;
}

void printMemory(const char* when) {
    const MemoryFigures figures = memoryFigures();
    std::printf("memory %-34s resident %7.1f MB, allocated %7.1f MB, free held %6.1f MB, %d arenas, "
                "text slabs %6.1f MB\n",
                when, figures.residentMB, figures.inUseMB, figures.freeHeldMB, figures.arenas,
                figures.textSlabsMB);
    std::fflush(stdout);
}

double millisecondsSince(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

// Runs the event loop until `done` holds; false when `timeout` passed first.
bool runUntil(const std::function<bool()>& done, int timeoutMilliseconds = 600000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMilliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 2);
    }
    return true;
}

void runFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double rank = std::ceil(p * double(values.size())) - 1;
    return values[std::min(static_cast<std::size_t>(std::max(0.0, rank)), values.size() - 1)];
}

// Queries a user would finish typing: prefixes of names, words, bug ids, words with a typo, a few words
// at once and tag filters; no query twice.
QStringList makeQueries(const bench::GeneratedLibrary& library, int count, std::uint32_t seed) {
    std::mt19937 random(seed);
    const auto pick = [&](const QStringList& list) {
        return list[std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(random)];
    };
    const QStringList& vocabulary = bench::generatorVocabulary();
    QStringList queries;
    QSet<QString> seen;
    const auto add = [&](const QString& text) {
        if (!seen.contains(text)) {
            seen.insert(text);
            queries.append(text);
        }
    };
    for (int round = 0; queries.size() < count && round < count * 4; ++round) {
        switch (round % 6) {
        case 0: {
            const QString name = pick(library.names).toLower();
            add(name.left(
                std::uniform_int_distribution<qsizetype>(2, std::max<qsizetype>(2, name.size()))(random)));
            break;
        }
        case 1:
            add(pick(vocabulary));
            break;
        case 2:
            if (!library.bugIDs.isEmpty())
                add(pick(library.bugIDs).toLower());
            break;
        case 3: {
            QString word = pick(vocabulary);
            if (word.size() >= 4)
                word.remove(std::uniform_int_distribution<qsizetype>(1, word.size() - 1)(random), 1);
            add(word);
            break;
        }
        case 4:
            add(pick(vocabulary) + u' ' + pick(vocabulary));
            break;
        default:
            if (!library.tags.isEmpty())
                add(u"@"_qs + pick(library.tags) + u' ' + pick(vocabulary));
            break;
        }
    }
    std::shuffle(queries.begin(), queries.end(), random);
    return queries;
}

struct Setup {
    QString library;
    std::shared_ptr<NoClipboard> clipboard = std::make_shared<NoClipboard>();
    std::shared_ptr<FolderChooser> choosers;
    std::shared_ptr<NoWindows> windows = std::make_shared<NoWindows>();
};

std::unique_ptr<AppModel> createModel(const Setup& setup) {
    AppModelOptions options;
    options.registerShortcuts = false;
    AppServices services;
    services.clipboard = setup.clipboard;
    services.choosers = setup.choosers;
    services.windows = setup.windows;
    AppModel::Creation creation = AppModel::create(options, services);
    if (!creation.model) {
        std::fprintf(stderr, "bench-model: %s\n", qPrintable(status::unableToStart(creation.error)));
        std::exit(1);
    }
    return std::move(creation.model);
}

// Waits until nothing is pending or under way, the watch's first walk (which sets up its watches) included.
void waitForQuiet(AppModel& model) {
    const auto quiet = [&] {
        return model.isIdle() && !model.library().isRescanning() &&
               (model.library().watch().mode() == LibraryWatch::Mode::stopped ||
                model.library().watch().walkCount() > 0);
    };
    if (!runUntil(quiet)) {
        std::fprintf(stderr, "bench-model: the model did not settle\n");
        std::exit(1);
    }
}

// Adds a word to an entry's body, keeping everything else.
void appendWord(const QString& path, const QString& word) {
    QFile file(path);
    if (!file.open(QIODevice::Append)) {
        std::fprintf(stderr, "bench-model: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    file.write((u'\n' + word + u'\n').toUtf8());
}

QString someEntryFile(const QString& root, int nth) {
    QStringList files;
    QDir folder(root);
    // The generator puts entries in <type>/<topic>/part-<k>/entry-<i>.md; take the nth found.
    for (const QString& type : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QDir typeFolder(folder.filePath(type));
        for (const QString& topic : typeFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            QDir topicFolder(typeFolder.filePath(topic));
            for (const QString& part : topicFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
                QDir partFolder(topicFolder.filePath(part));
                for (const QString& file : partFolder.entryList({u"*.md"_qs}, QDir::Files, QDir::Name)) {
                    files.append(partFolder.filePath(file));
                    if (files.size() > nth)
                        return files.back();
                }
            }
        }
    }
    return files.isEmpty() ? QString() : files.back();
}

} // namespace

int main(int argc, char** argv) {
    ProcessMemory::configure(); // as the application does
    std::int64_t entries = 10000;
    int queryCount = 300;
    int idleSeconds = 20;
    int changes = 5;
    bool longNotes = false;
    int reimports = 3;
    std::int64_t largeChange = -1; // a tenth of the entries
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--entries") == 0)
            entries = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--queries") == 0)
            queryCount = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--idle-seconds") == 0)
            idleSeconds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--changes") == 0)
            changes = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--long-notes") == 0)
            longNotes = std::atoi(argv[i + 1]) != 0;
        else if (std::strcmp(argv[i], "--reimports") == 0)
            reimports = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--large-change") == 0)
            largeChange = std::atoll(argv[i + 1]);
    }
    if (largeChange < 0)
        largeChange = entries / 10;

    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString path = home.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(path);
        ::setenv(name, QFile::encodeName(path).constData(), 1);
    }
    QCoreApplication app(argc, argv);
    Setup setup;
    setup.library = home.filePath(u"library"_qs);
    setup.choosers = std::make_shared<FolderChooser>(setup.library);
    bench::GeneratedLibrary library = bench::generateLibrary(setup.library, entries);
    if (longNotes) {
        library.bytes += bench::writeLongNotes(setup.library);
        library.entries += 4;
    }
    std::printf("bench-model: %lld entries, %.1f MB of Markdown%s\n", static_cast<long long>(library.entries),
                double(library.bytes) / 1e6, longNotes ? ", four long notes among them" : "");

    // An earlier run that chose the library and imported it.
    {
        std::unique_ptr<AppModel> first = createModel(setup);
        waitForQuiet(*first);
        first->library().chooseImportRoot();
        waitForQuiet(*first);
        if (first->library().itemCount() != library.entries) {
            std::fprintf(stderr, "bench-model: imported %lld of %lld entries\n",
                         static_cast<long long>(first->library().itemCount()),
                         static_cast<long long>(library.entries));
            return 1;
        }
    }

    // Start-up on the existing database, up to the first published results.
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<AppModel> model = createModel(setup);
    const double created = millisecondsSince(clock);
    bool published = false;
    QObject::connect(&model->search(), &SearchSession::resultsChanged, [&] { published = true; });
    runUntil([&] { return published; });
    const double firstResults = millisecondsSince(clock);
    waitForQuiet(*model);
    const double rescanned = millisecondsSince(clock);
    std::printf("start: model created %.0f ms, first results %.0f ms, library rescanned %.0f ms\n", created,
                firstResults, rescanned);
    printMemory("after the start");

    // Keystroke to published results, beside the engine's own search of the same query. Every search
    // runs on an empty result cache (a copy count of no entry empties it).
    const std::shared_ptr<SearchEngine> store = model->store();
    const auto emptyCache = [&] { store->recordCopy(u"bench-model-empties-the-cache"_qs); };
    const QStringList queries = makeQueries(library, queryCount, 20261212);
    std::vector<double> engineTimes;
    std::vector<double> modelTimes;
    // Where the model's time goes: the engine's search as the model ran it (after the debounce, on a search
    // thread), and the rest (the debounce, the hops between threads, publishing).
    std::vector<double> searchInModelTimes;
    std::vector<double> overheadTimes;
    for (const QString& query : queries) {
        emptyCache();
        clock.restart();
        store->search(query, SearchSession::resultLimit);
        engineTimes.push_back(millisecondsSince(clock));

        emptyCache();
        QEventLoop answered;
        const QMetaObject::Connection connection =
            QObject::connect(&model->search(), &SearchSession::isSearchingChanged, &answered, [&] {
                if (model->search().resultsQuery() == query && !model->search().isSearching())
                    answered.quit();
            });
        clock.restart();
        model->search().updateQuery(query);
        answered.exec();
        modelTimes.push_back(millisecondsSince(clock));
        QObject::disconnect(connection);
        const double searched = model->search().lastSearchDurationMilliseconds().value_or(0);
        searchInModelTimes.push_back(searched);
        overheadTimes.push_back(modelTimes.back() - searched);
    }
    {
        std::vector<std::size_t> slowest(engineTimes.size());
        std::iota(slowest.begin(), slowest.end(), std::size_t{0});
        std::sort(slowest.begin(), slowest.end(),
                  [&](std::size_t a, std::size_t b) { return engineTimes[a] > engineTimes[b]; });
        std::printf("slowest engine searches:");
        for (std::size_t i = 0; i < std::min<std::size_t>(5, slowest.size()); ++i)
            std::printf(" \"%s\" %.0f ms;", qPrintable(queries[qsizetype(slowest[i])]),
                        engineTimes[slowest[i]]);
        std::printf("\n");
    }
    const double engineP50 = percentile(engineTimes, 0.5);
    const double engineP99 = percentile(engineTimes, 0.99);
    const double modelP50 = percentile(modelTimes, 0.5);
    const double modelP99 = percentile(modelTimes, 0.99);
    std::printf("%-34s %10s %10s\n", "search (ms)", "p50", "p99");
    std::printf("%-34s %10.2f %10.2f\n", "engine search", engineP50, engineP99);
    std::printf("%-34s %10.2f %10.2f   (debounce %lld ms)\n", "keystroke to published results", modelP50,
                modelP99, static_cast<long long>(AppModelOptions().searchDebounce.count()));
    std::printf("%-34s %10.2f %10.2f\n", "  of which the search in the model",
                percentile(searchInModelTimes, 0.5), percentile(searchInModelTimes, 0.99));
    std::printf("%-34s %10.2f %10.2f\n", "  of which the rest", percentile(overheadTimes, 0.5),
                percentile(overheadTimes, 0.99));
    std::fflush(stdout);
    printMemory("after the queries");

    // Whole-library imports one after another, as a user's manual rescans or a tool that rewrites the
    // library give them; each followed by a few searches.
    for (int i = 1; i <= reimports; ++i) {
        model->library().rescan(LibraryRescanReason::manual());
        waitForQuiet(*model);
        for (int q = 0; q < 10 && q < queries.size(); ++q)
            store->search(queries[(i * 10 + q) % queries.size()], SearchSession::resultLimit);
        if (i == 1 || i == reimports || i % 8 == 0) {
            const QByteArray when = "after re-import " + QByteArray::number(i);
            printMemory(when.constData());
        }
    }

    // The watch of an idle library.
    waitForQuiet(*model);
    const char* mode =
        model->library().watch().mode() == LibraryWatch::Mode::events ? "events" : "timed walk";
    double cpuBefore = cpuSeconds();
    runFor(idleSeconds * 1000);
    const double watchCpu = (cpuSeconds() - cpuBefore) / idleSeconds;
    std::printf("idle library, watch by %s: %.2f s CPU per minute (%.3f%% of a core)\n", mode, watchCpu * 60,
                watchCpu * 100);
    {
        QThreadPool pool;
        LibraryWatch::Options timedOptions;
        timedOptions.useEvents = false;
        LibraryWatch timed(&pool, timedOptions, [](const LibraryWalk&) { return true; });
        timed.start(setup.library);
        cpuBefore = cpuSeconds();
        runFor(idleSeconds * 1000);
        const double timedCpu = (cpuSeconds() - cpuBefore) / idleSeconds;
        timed.stop();
        pool.waitForDone();
        std::printf(
            "idle library, timed walk every 3 s (fallback): %.2f s CPU per minute (%.3f%% of a core)\n",
            timedCpu * 60, timedCpu * 100);
    }

    // A changed file, until its entry is searchable.
    std::vector<double> changeTimes;
    std::vector<double> walkTimes; // from the change to the end of the watch's walk that saw it
    for (int i = 0; i < changes; ++i) {
        waitForQuiet(*model);
        runFor(500);
        const QString word = u"zqxvchange"_qs + QString::number(i);
        const QString file = someEntryFile(setup.library, i * 7919 % std::max<std::int64_t>(1, entries));
        const std::int64_t walksBefore = model->library().watch().walkCount();
        std::optional<double> walked;
        clock.restart();
        appendWord(file, word);
        const auto searchable = [&] {
            if (!walked && model->library().watch().walkCount() > walksBefore)
                walked = millisecondsSince(clock);
            const std::vector<SearchResult> results = store->search(word, 1);
            return !results.empty() && results.front().item.notes.toString().contains(word);
        };
        const bool found = runUntil(searchable, 60000);
        if (!found) {
            std::fprintf(stderr, "bench-model: %s was never searchable\n", qPrintable(word));
            return 1;
        }
        changeTimes.push_back(millisecondsSince(clock));
        walkTimes.push_back(walked.value_or(changeTimes.back()));
    }
    waitForQuiet(*model);
    printMemory("after the changed files");

    // A large change: many files edited at once, imported afresh; then the panel hides and memory
    // freed meanwhile goes back to the system.
    if (largeChange > 0) {
        QElapsedTimer largeClock;
        largeClock.start();
        QStringList files;
        for (QDirIterator it(setup.library, {u"*.md"_qs}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();)
            files.append(it.next());
        std::sort(files.begin(), files.end());
        for (std::int64_t i = 0; i < largeChange && i < files.size(); ++i)
            appendWord(files[qsizetype(i * files.size() / largeChange)], u"zqxvlarge"_qs);
        const bool seen = runUntil(
            [&] {
                return !store->search(u"zqxvlarge"_qs, 1).empty() && model->library().watch().walkCount() > 0;
            },
            600000);
        waitForQuiet(*model);
        std::printf("large change of %lld files: searchable %s after %.0f ms\n",
                    static_cast<long long>(largeChange), seen ? "" : "NOT", millisecondsSince(largeClock));
        printMemory("after the large change");
        model->closeSearchPanel();
        runFor(std::max(1000, int(AppModelOptions().releaseMemoryAfterHiding.count()) + 500));
        printMemory("a while after the large change");
    }
    std::printf("changed file to searchable: min %.0f ms, median %.0f ms, max %.0f ms (%d changes)\n",
                percentile(changeTimes, 0.0), percentile(changeTimes, 0.5), percentile(changeTimes, 1.0),
                changes);
    std::printf("  of which up to the end of the watch's walk: min %.0f ms, median %.0f ms, max %.0f ms\n",
                percentile(walkTimes, 0.0), percentile(walkTimes, 0.5), percentile(walkTimes, 1.0));

    model.reset();
    std::printf("model-vs-engine: %.2f at %lld entries\n", engineP99 > 0 ? modelP99 / engineP99 : 0.0,
                static_cast<long long>(library.entries));
    return 0;
}
