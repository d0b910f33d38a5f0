// The search panel's latency and memory over a generated library: the real panel, offscreen, on the
// real AppModel and NativeSearchStore, started on an existing database as the application starts.
// Usage: bench-panel [--entries N] [--keystrokes K] [--seed S]
//   (defaults 10000 entries, 1000 keystrokes, seed 20261212; BENCH_PANEL_SLOWEST=1 lists the
//   keystrokes whose rows took the main thread longest, the engine's slowest queries and the
//   slowest keystrokes with where their time went;
//   BENCH_PANEL_MEMORY=1 splits the memory after start and after the searches into heap and mapped
//   files, and tells SQLite's part after start)
// It prints, beside the engine's own search time for the same queries in the same run:
//   keystroke to rows painted: from a key handed to the search field to the end of the first paint
//     that shows that query's rows (the model's 12 ms debounce included, as the application has it),
//     with the search itself as the model timed it on its search thread: a thread that slept through
//     the debounce starts colder than the engine searching back to back;
//   hot key to panel shown: showSearch() on a hidden panel to the end of its first paint;
//   start to panel shown, to first results and to the start-up work done (the index built, so that
//     every entry is searchable): from the process's start on an existing database;
//   resident memory after start and after the keystrokes (each one a search);
//   the engine alone on the same queries, back to back and each after a debounce's sleep, and the
//     same comparison for plain reads over 1 MB: what sleeping costs on this machine, with no search
//     code at all.
// The last line reads "panel-vs-engine: R at N entries", R = keystroke-to-painted p99 / engine p99.
//
// The parent writes the library and its database; a fresh process of this program, started on them,
// does the measuring, so that its start and its memory are the application's.

#include "core/ProcessMemory.h"
#include "core/library/MarkdownImporter.h"
#include "core/library/MarkdownParser.h"
#include "core/search/NativeSearchStore.h"
#include "model/AppModel.h"
#include "model/AppPaths.h"
#include "support/LibraryGenerator.h"
#include "support/MeasuredChild.h"
#include "support/PanelPorts.h"
#include "support/TypedQueries.h"
#include "ui/panel/ResultsList.h"
#include "ui/panel/SearchHeader.h"
#include "ui/panel/SearchPanelView.h"
#include "ui/panel/SearchResultRow.h"
#include "ui/panel/TokenizedSearchField.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace tavrine;
using SteadyClock = std::chrono::steady_clock;

namespace {

// The application's debounce between a keystroke and its search.
constexpr double debounceMilliseconds = 12;

// The calling thread's processor time, in milliseconds: what the main thread itself spends, however
// busy the machine is.
double threadMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double millisecondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// The positions of the `count` largest values, largest first.
std::vector<std::size_t> slowest(const std::vector<double>& values, std::size_t count) {
    std::vector<std::size_t> order(values.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return values[a] > values[b]; });
    order.resize(std::min(count, order.size()));
    return order;
}

long residentKilobytes() {
    ProcessMemory::releaseFreed();
    return bench::statusKilobytes("VmRSS:");
}

// The heap as glibc's allocator sees it beside what the system holds for it, read right after
// residentKilobytes() trimmed: RssAnon above the heap in use is memory freed but not given back.
void printHeap(const char* moment) {
    const struct mallinfo2 heap = ::mallinfo2();
    std::fprintf(stderr,
                 "%s: heap in use %.1f MB (arena %.1f, mmapped %.1f), free in arenas %.1f MB; RssAnon %ld kB "
                 "RssFile %ld kB\n",
                 moment, double(heap.uordblks + heap.hblkhd) / 1048576, double(heap.arena) / 1048576,
                 double(heap.hblkhd) / 1048576, double(heap.fordblks) / 1048576,
                 bench::statusKilobytes("RssAnon:"), bench::statusKilobytes("RssFile:"));
}

// Calls `painted` at the end of every paint of the window: when its pixels are ready to be shown.
class PaintClock : public QObject {
public:
    std::function<void()> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest)
            return false;
        watched->event(event);
        if (painted)
            painted();
        return true;
    }
};

// Calls a callback after every paint of the panel while it lives; the callback may refer to the
// caller's locals, which a later paint must not reach.
class PaintWatch {
public:
    PaintWatch(PaintClock& clock, std::function<void()> onPaint)
        : clock_(clock) {
        clock_.painted = std::move(onPaint);
    }
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;
    ~PaintWatch() { clock_.painted = nullptr; }

private:
    PaintClock& clock_;
};

// Whether the panel's list shows what the model publishes for its current query.
bool showsAnswer(const AppModel& model, const SearchPanelView& panel) {
    if (model.search().isSearching() || model.search().resultsQuery() != model.search().query())
        return false;
    const std::vector<SearchResult>& results = model.search().results();
    const ResultsList* list = panel.resultsList();
    if (list->rowCount() != int(results.size()))
        return false;
    return results.empty() || list->row(0)->result().id == results.front().id;
}

// Runs the event loop as the application's would, sleeping until events come, until `done` holds.
bool runUntil(const std::function<bool()>& done, int timeoutMilliseconds = 30000) {
    const auto start = SteadyClock::now();
    QTimer heartbeat; // wakes the loop now and then, so that a condition without an event is seen
    heartbeat.start(50);
    while (!done()) {
        if (millisecondsSince(start) > timeoutMilliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// What a user types into such a library, each query into a freshly shown panel: the start of entry
// names, a word and the start of another, a tag filter before a word, bug IDs.
// How much colder this machine leaves a thread's memory after it sleeps, with no search code: the same
// dependent reads over 1 MB, back to back and each after a sleep as long as the debounce. A shared or
// virtual machine gives a sleeping thread's processor and caches to others meanwhile; the engine's
// searches as typed pay that, on top of anything the panel does.
struct IdleReads {
    std::vector<double> backToBack;
    std::vector<double> afterSleep;
};

IdleReads measureIdleReads(double sleepMilliseconds) {
    constexpr std::size_t cells = (1u << 20) / sizeof(std::uint32_t);
    constexpr int reads = 20000;
    // One cycle through every cell in a random order, so that no read can be guessed.
    std::vector<std::uint32_t> order(cells);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), std::mt19937(20261212));
    std::vector<std::uint32_t> next(cells);
    for (std::size_t i = 0; i < cells; ++i)
        next[order[i]] = order[(i + 1) % cells];
    std::uint32_t at = 0;
    const auto walk = [&] {
        const auto start = SteadyClock::now();
        for (int i = 0; i < reads; ++i)
            at = next[at];
        return millisecondsSince(start);
    };
    IdleReads measured;
    for (int i = 0; i < 300; ++i)
        measured.backToBack.push_back(walk());
    for (int i = 0; i < 300; ++i) {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(sleepMilliseconds));
        measured.afterSleep.push_back(walk());
    }
    if (at == cells) // never; keeps the walk from being optimised away
        std::puts("");
    return measured;
}

struct Measured {
    double startToPanelShown = 0;
    double startToFirstResults = 0;
    double startToIdle = 0;
    std::vector<double> hotKey;
    std::vector<double> keystroke;
    std::vector<double> keyHandling;
    std::vector<double> answered;      // keystroke to the model's answer
    std::vector<double> showing;       // the main thread's processor time from the answer to the painted rows
    std::vector<double> inPanelSearch; // the search itself, as the model timed it on the search thread
    std::vector<double> engine;
    std::vector<double> enginePaced; // the engine alone, each search after a debounce's idle wait
    IdleReads idleReads;
    long residentAfterStartKb = 0;
    long residentAfterSearchesKb = 0;
};

// The measuring process: starts as the application does, on the database in its data folder.
int measure(int keystrokes, const QString& queriesFile) {
    const auto start = SteadyClock::now();
    int argc = 1;
    char name[] = "bench-panel";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(u"tavrine"_qs);
    QCoreApplication::setApplicationName(u"tavrine"_qs);

    Measured measured;
    const double applicationReady = millisecondsSince(start);
    auto windows = std::make_shared<bench::PanelWindows>();
    AppModelOptions options; // the application's own: its database, a 12 ms debounce
    options.registerShortcuts = false;
    AppServices services;
    services.clipboard = std::make_shared<bench::NoClipboard>();
    services.choosers = std::make_shared<bench::NoChoosers>();
    services.windows = windows;
    AppModel::Creation creation = AppModel::create(options, services);
    if (!creation.model) {
        std::fprintf(stderr, "bench-panel: %s\n", qPrintable(creation.error));
        return 1;
    }
    AppModel& model = *creation.model;
    const double modelReady = millisecondsSince(start);
    SearchPanelView panel(model, [&model] { model.closeSearchPanel(); });
    panel.resize(760, 520);
    const double panelBuilt = millisecondsSince(start);
    windows->panel = &panel;

    PaintClock paints;
    panel.installEventFilter(&paints);

    // Start: the panel's first paint, then the first paint that shows results.
    bool painted = false;
    paints.painted = [&] { painted = true; };
    model.showSearch();
    runUntil([&] { return painted; });
    measured.startToPanelShown = millisecondsSince(start);
    bool answered = false;
    paints.painted = [&] {
        answered = answered || (showsAnswer(model, panel) && panel.resultsList()->rowCount() > 0);
    };
    if (!runUntil([&] { return answered; })) {
        std::fprintf(stderr, "bench-panel: the panel showed no results\n");
        return 1;
    }
    measured.startToFirstResults = millisecondsSince(start);
    paints.painted = nullptr;
    runUntil([&] { return model.isIdle(); });
    measured.startToIdle = millisecondsSince(start);
    measured.residentAfterStartKb = residentKilobytes();
    if (qEnvironmentVariableIsSet("BENCH_PANEL_MEMORY")) {
        printHeap("after start");
        std::fprintf(stderr, "sqlite %.1f MB\n", double(sqlite3_memory_used()) / 1048576);
    }

    // Hot key: showSearch() on a hidden panel, to the end of its first paint.
    for (int i = 0; i < 40; ++i) {
        model.closeSearchPanel();
        runUntil([&] { return model.isIdle(); });
        QCoreApplication::processEvents();
        bool shown = false;
        const PaintWatch watch(paints, [&] { shown = true; });
        const auto pressed = SteadyClock::now();
        model.showSearch();
        runUntil([&] { return shown; });
        measured.hotKey.push_back(millisecondsSince(pressed));
        runUntil([&] { return model.isIdle() && showsAnswer(model, panel); });
    }

    // Keystrokes, each awaited to its painted rows before the next one.
    // Made by the parent from the library it wrote: decoding the library here for them would leave
    // its traces in the memory measured after the searches.
    QStringList queries;
    {
        QFile file(queriesFile);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "bench-panel: cannot read %s\n", qPrintable(queriesFile));
            return 1;
        }
        QDataStream stream(&file);
        stream >> queries;
    }
    QStringList searched;
    const auto press = [&](int key, const QString& text, Qt::KeyboardModifiers modifiers) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &panel;
        const qint64 generation = model.search().searchGeneration();
        bool done = false;
        std::optional<double> answer;
        double answerCpu = 0;
        double paintedCpu = 0;
        const PaintWatch watch(paints, [&] {
            if (!done && showsAnswer(model, panel)) {
                done = true;
                paintedCpu = threadMilliseconds();
            }
        });
        const auto pressed = SteadyClock::now();
        const QMetaObject::Connection published =
            QObject::connect(&model.search(), &SearchSession::isSearchingChanged, [&] {
                if (!model.search().isSearching() && !answer) {
                    answer = millisecondsSince(pressed);
                    answerCpu = threadMilliseconds();
                }
            });
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &down);
        measured.keyHandling.push_back(millisecondsSince(pressed));
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(target, &up);
        if (model.search().searchGeneration() == generation) {
            // A key that starts no search (one typed into a filter draft) has no rows to wait for.
            QObject::disconnect(published);
            runUntil([&] { return model.isIdle(); });
            QCoreApplication::processEvents();
            return;
        }
        if (!runUntil([&] { return done; })) {
            std::fprintf(stderr, "bench-panel: the rows of \"%s\" were never painted\n",
                         qPrintable(model.search().query()));
            std::exit(1);
        }
        measured.keystroke.push_back(millisecondsSince(pressed));
        QObject::disconnect(published);
        measured.answered.push_back(answer.value_or(measured.keystroke.back()));
        measured.showing.push_back(answer ? paintedCpu - answerCpu : 0);
        measured.inPanelSearch.push_back(model.search().lastSearchDurationMilliseconds().value_or(0));
        searched << model.search().query();
    };
    for (qsizetype q = 0; int(measured.keystroke.size()) < keystrokes && q < 20 * queries.size(); ++q) {
        const QString& query = queries[q % queries.size()];
        for (const QChar character : query) {
            if (int(measured.keystroke.size()) >= keystrokes)
                break;
            press(0, QString(character), Qt::NoModifier);
        }
        // The next query starts from an empty field, filters and draft gone, as after the panel
        // was shown again; this is not timed.
        model.closeSearchPanel();
        runUntil([&] { return model.isIdle(); });
        model.showSearch();
        runUntil([&] { return model.isIdle() && showsAnswer(model, panel); });
    }
    runUntil([&] { return model.isIdle(); });
    measured.residentAfterSearchesKb = residentKilobytes();
    if (qEnvironmentVariableIsSet("BENCH_PANEL_MEMORY"))
        printHeap("after the searches");

    // The engine alone on the same queries, in this process. One more result than the panel asks
    // for keeps these searches out of the result cache that the panel's searches filled.
    const std::shared_ptr<SearchEngine> engine = model.store();
    for (const QString& query : searched) {
        const auto searchStart = SteadyClock::now();
        engine->search(query, SearchSession::resultLimit + 1);
        measured.engine.push_back(millisecondsSince(searchStart));
    }
    // Again, each search after sleeping as long as the debounce, as a typing user's searches start:
    // what the panel's gap to the engine owes to processors that idled, not to the panel. Two more
    // results than the panel asks for keep these out of the cache as well.
    for (const QString& query : searched) {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(debounceMilliseconds));
        const auto searchStart = SteadyClock::now();
        engine->search(query, SearchSession::resultLimit + 2);
        measured.enginePaced.push_back(millisecondsSince(searchStart));
    }
    measured.idleReads = measureIdleReads(debounceMilliseconds);

    if (qEnvironmentVariableIsSet("BENCH_PANEL_SLOWEST")) {
        for (const std::size_t i : slowest(measured.showing, 15))
            std::fprintf(stderr, "%8.2f ms cpu, %8.2f ms wall  #%zu \"%s\"\n", measured.showing[i],
                         measured.keystroke[i] - measured.answered[i], i, qPrintable(searched[qsizetype(i)]));
        for (const std::size_t i : slowest(measured.engine, 15))
            std::fprintf(stderr, "engine %8.2f ms  \"%s\"\n", measured.engine[i],
                         qPrintable(searched[qsizetype(i)]));
        // Where the slowest keystrokes spent their time.
        for (const std::size_t i : slowest(measured.keystroke, 15))
            std::fprintf(
                stderr,
                "keystroke %8.2f ms: published after %.2f ms (search %.2f ms, engine alone %.2f ms), "
                "then %.2f ms (%.2f ms cpu) to painted  \"%s\"\n",
                measured.keystroke[i], measured.answered[i], measured.inPanelSearch[i], measured.engine[i],
                measured.keystroke[i] - measured.answered[i], measured.showing[i],
                qPrintable(searched[qsizetype(i)]));
    }
    const auto p50 = [](const std::vector<double>& v) { return percentile(v, 0.5); };
    const auto p99 = [](const std::vector<double>& v) { return percentile(v, 0.99); };
    std::printf("start -> panel shown %.1f ms, start -> first results %.1f ms (existing database)\n",
                measured.startToPanelShown, measured.startToFirstResults);
    std::printf("start -> start-up work done (every entry searchable) %.1f ms\n", measured.startToIdle);
    std::printf("  application object %.1f ms, model with its open store %.1f ms, panel built %.1f ms\n",
                applicationReady, modelReady - applicationReady, panelBuilt - modelReady);
    std::printf("hot key -> panel shown: p50 %.2f ms, p99 %.2f ms (%zu presses)\n", p50(measured.hotKey),
                p99(measured.hotKey), measured.hotKey.size());
    std::printf(
        "keystroke -> rows painted: p50 %.2f ms, p99 %.2f ms (%zu keystrokes, %.0f ms debounce included)\n",
        p50(measured.keystroke), p99(measured.keystroke), measured.keystroke.size(), debounceMilliseconds);
    std::printf("  of which keystroke -> answer published: p50 %.2f ms, p99 %.2f ms\n",
                p50(measured.answered), p99(measured.answered));
    std::printf("  the search itself, in the panel: p50 %.2f ms, p99 %.2f ms\n", p50(measured.inPanelSearch),
                p99(measured.inPanelSearch));
    std::printf("  the main thread's own work from answer to painted rows: p50 %.2f ms, p99 %.2f ms\n",
                p50(measured.showing), p99(measured.showing));
    std::printf("  the key's own handling on the main thread: p50 %.3f ms, p99 %.3f ms\n",
                p50(measured.keyHandling), p99(measured.keyHandling));
    std::printf("engine search, same queries: p50 %.2f ms, p99 %.2f ms\n", p50(measured.engine),
                p99(measured.engine));
    std::printf("  each after a %.0f ms sleep, as typed: p50 %.2f ms, p99 %.2f ms\n", debounceMilliseconds,
                p50(measured.enginePaced), p99(measured.enginePaced));
    std::printf("  this machine, no search code: 1 MB of dependent reads take %.1f x as long after a %.0f ms "
                "sleep (p50 %.3f vs %.3f ms)\n",
                p50(measured.idleReads.afterSleep) / p50(measured.idleReads.backToBack), debounceMilliseconds,
                p50(measured.idleReads.afterSleep), p50(measured.idleReads.backToBack));
    std::printf("resident memory: %.1f MB after start, %.1f MB after %zu searches\n",
                double(measured.residentAfterStartKb) / 1024, double(measured.residentAfterSearchesKb) / 1024,
                measured.keystroke.size());
    const double ratio = p99(measured.engine) > 0 ? p99(measured.keystroke) / p99(measured.engine) : 0;
    const double beyond = p99(measured.keystroke) - debounceMilliseconds;
    const auto share = [&](const std::vector<double>& searches) {
        return p99(searches) > 0 ? beyond / p99(searches) : 0;
    };
    std::printf(
        "keystroke p99 beyond the debounce: %.2f ms = %.2f x engine p99, %.2f x engine p99 after a sleep\n",
        beyond, share(measured.engine), share(measured.enginePaced));
    std::printf("@ratio %.4f\n", ratio);
    std::fflush(stdout);
    return 0;
}

std::string argument(int argc, char** argv, const char* name, const char* fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return fallback;
}

} // namespace

int main(int argc, char** argv) {
    const std::int64_t entries = std::stoll(argument(argc, argv, "--entries", "10000"));
    const int keystrokes = std::stoi(argument(argc, argv, "--keystrokes", "1000"));
    const auto seed = static_cast<std::uint32_t>(std::stoul(argument(argc, argv, "--seed", "20261212")));
    if (const std::string queriesFile = argument(argc, argv, "--measure", ""); !queriesFile.empty())
        return measure(keystrokes, QString::fromStdString(queriesFile));

    // Homes of its own: the measuring process finds the database where the application keeps it.
    QTemporaryDir home;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString path = home.path() + u'/' + QString::fromLatin1(variable).toLower();
        QDir().mkpath(path);
        ::setenv(variable, path.toLocal8Bit().constData(), 1);
    }
    std::int64_t markdownBytes = 0;
    const QString queriesFile = home.path() + u"/queries"_qs;
    {
        int coreArgc = 1;
        char name[] = "bench-panel";
        char* coreArgv[] = {name, nullptr};
        QCoreApplication application(coreArgc, coreArgv);
        QCoreApplication::setOrganizationName(u"tavrine"_qs);
        QCoreApplication::setApplicationName(u"tavrine"_qs);
        const bench::GeneratedLibrary library =
            bench::generateLibrary(home.path() + u"/library"_qs, entries, seed);
        markdownBytes = library.bytes;
        QDir().mkpath(paths::dataFolder());
        NativeSearchStore store(paths::standardDatabasePath());
        MarkdownImporter importer(MarkdownParser(), nullptr);
        store.replaceAll(importer.parseDirectory(library.root).entries);
        QFile file(queriesFile);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QDataStream stream(&file);
        stream << bench::typedQueries(store.allItems(), seed);
    }
    std::printf("bench-panel: %lld entries, %.1f MB of Markdown\n", static_cast<long long>(entries),
                double(markdownBytes) / (1024 * 1024));
    std::fflush(stdout);

    const std::string command = std::string(argv[0]) + " --measure '" + queriesFile.toStdString() +
                                "' --keystrokes " + std::to_string(keystrokes);
    FILE* child = ::popen(command.c_str(), "r");
    if (!child)
        return 1;
    double ratio = -1;
    char line[512];
    while (std::fgets(line, sizeof line, child)) {
        if (std::strncmp(line, "@ratio ", 7) == 0)
            ratio = std::strtod(line + 7, nullptr);
        else
            std::fputs(line, stdout);
    }
    if (::pclose(child) != 0 || ratio < 0) {
        std::fprintf(stderr, "bench-panel: the measuring process failed\n");
        return 1;
    }
    std::printf("resident memory budget: 3 x Markdown = %.1f MB\n",
                3 * double(markdownBytes) / (1024 * 1024));
    std::printf("panel-vs-engine: %.2f at %lld entries\n", ratio, static_cast<long long>(entries));
    return 0;
}
