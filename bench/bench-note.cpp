// Opening and closing a large note's detail on the real panel, offscreen, for a note of each shape of
// Markdown: how long until the note is shown, how long the main thread is kept busy, how late it
// answers a request sent half a second after the click (as `tavrine --toggle` is), how soon a render
// stops once its detail closes and once the application quits, and the memory it takes.
// Usage: bench-note [--megabytes M] [--only NAME] [--limit MS] [--settle MS] [--request-after MS]
//                   [--trace MS]
//   (defaults: notes of about 5 MB of each shape, and a short note; every shape; 60000 ms; 1000 ms;
//   500 ms; no trace: with one, every event the main thread took that long over is printed, with when
//   it started on the monotonic clock)
// For each note it prints:
//   shown: from the click (the detail result set) to the note shown rendered, whole or its start (a
//     long note's, while the rest is rendered);
//   render cpu: the processor time the render took on its thread (which the machine's load does not
//     lengthen, as it does the times from the click);
//   laid: from the click to the whole note laid out (in slices, the view answering meanwhile);
//   longest busy: the longest stretch in which the main thread ran no event, from the click until the
//     note is laid out and the panel has been idle for the settling time; and (cpu) the most processor
//     time the main thread spent in one stretch without turning its loop (the events it ran one after
//     the other in it all counted), which the machine's load does not lengthen;
//   answer: how long a call queued to the main thread 0.5 s (the request delay) after the click waited;
//   layouts: how many times the Markdown view laid the note out to answer size queries while it opened;
//   size query: the Markdown view's height for a width it was not asked before;
//   close busy: the longest busy from closing the detail until the panel has been idle as long again,
//     and its (cpu);
//   stop: opened again and closed as soon as the detail is on screen, from the close to no render
//     running (0 for a note rendered at once);
//   quit: opened again, from asking every render to stop (as quitting does) to none running;
//   resident memory before the click, once shown and after the close;
//   whole: from the click to the whole note shown (after its start, for a long note).
// A figure that did not come within the limit is printed as -1.

#include "core/ProcessMemory.h"
#include "core/library/MarkdownParser.h"
#include "core/search/NativeSearchStore.h"
#include "model/AppModel.h"
#include "support/LibraryGenerator.h"
#include "support/MeasuredChild.h"
#include "support/PanelPorts.h"
#include "ui/detail/DetailOverlay.h"
#include "ui/detail/NoteMarkdownView.h"
#include "ui/detail/NoteRendering.h"
#include "ui/panel/SearchPanelView.h"
#include "ui/theme/MotionSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <thread>

using namespace tavrine;

namespace {

long residentMegabytes() {
    ProcessMemory::releaseFreed();
    return bench::statusKilobytes("VmRSS:") / 1024;
}

double threadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The longest time the main thread went without turning its event loop, seen by a timer that asks to
// run every millisecond.
class BusyWatch {
public:
    BusyWatch() {
        timer_.setInterval(1);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        longest_ = 0;
        longestCpu_ = 0;
        last_.start();
        lastCpu_ = threadCpuMilliseconds();
        timer_.start();
    }
    void stop() {
        tick();
        timer_.stop();
    }
    double longest() const { return longest_; }
    // The most processor time the main thread spent in one such stretch: what the machine's load does
    // not lengthen.
    double longestCpu() const { return longestCpu_; }
    // Milliseconds since the last turn of the loop.
    double sinceLastTurn() const { return double(last_.nsecsElapsed()) / 1e6; }
    // Runs the loop until `done` holds, then until no stretch longer than 50 ms was seen for `quiet`
    // milliseconds; gives up after `limit` milliseconds.
    void runUntil(const std::function<bool()>& done, int quiet, int limit) const {
        QElapsedTimer total;
        total.start();
        QElapsedTimer calm;
        calm.start();
        bool reached = false;
        double seen = longest_;
        while (total.elapsed() < limit) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (longest_ > seen || recent_ > 50) {
                seen = longest_;
                calm.restart();
            }
            if (!reached && done()) {
                reached = true;
                calm.restart();
            }
            if (reached && calm.elapsed() >= quiet)
                return;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

private:
    void tick() {
        recent_ = sinceLastTurn();
        longest_ = std::max(longest_, recent_);
        last_.restart();
        const double cpu = threadCpuMilliseconds();
        longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
        lastCpu_ = cpu;
    }
    QTimer timer_;
    QElapsedTimer last_;
    double lastCpu_ = 0;
    double longestCpu_ = 0;
    double longest_ = 0;
    double recent_ = 0;
};

// Words of the generator's vocabulary, chosen at random but the same in every run.
class Words {
public:
    QString word() { return words_[int(random_() % words_.size())]; }
    QString sentence(int count) {
        QStringList parts;
        for (int i = 0; i < count; ++i)
            parts.append(word());
        return parts.join(u' ');
    }

private:
    const QStringList& words_ = bench::generatorVocabulary();
    std::mt19937 random_{20261212};
};

// `piece(i)` for i = 0, 1, ... after `start` until the text is `bytes` long.
QString repeated(qint64 bytes, const QString& start, const std::function<QString(int)>& piece) {
    QString text = start;
    text.reserve(bytes + 4096);
    for (int i = 0; text.size() < bytes; ++i)
        text += piece(i);
    return text;
}

// Ordinary Markdown: headings, paragraphs with emphasis, code and links, lists, fenced code and small
// tables.
QString mixMarkdown(qint64 bytes) {
    Words w;
    return repeated(bytes, {}, [&](int section) {
        QString text = u"## "_qs + w.sentence(4) + u' ' + QString::number(section) + u"\n\n"_qs;
        for (int paragraph = 0; paragraph < 3; ++paragraph) {
            text += w.sentence(30) + u" **"_qs + w.word() + u"** `"_qs + w.word() + u"` ["_qs + w.word() +
                    u"](https://example.com/"_qs + w.word() + u") _"_qs + w.sentence(2) + u"_ "_qs +
                    w.sentence(25) + u"\n\n"_qs;
        }
        for (int item = 0; item < 4; ++item)
            text += u"- "_qs + w.sentence(8) + u'\n';
        text += u"\n3. "_qs + w.sentence(5) + u"\n4. "_qs + w.sentence(5) + u"\n\n> "_qs + w.sentence(12) +
                u"\n\n```sh\n"_qs + w.word() + u" --"_qs + w.word() + u' ' + w.word() + u"\n```\n\n"_qs;
        text += u"| "_qs + w.word() + u" | "_qs + w.word() + u" |\n|---|---|\n| "_qs + w.sentence(3) +
                u" | "_qs + w.sentence(3) + u" |\n\n"_qs;
        return text;
    });
}

// One paragraph of words, with no line break.
QString paragraphMarkdown(qint64 bytes) {
    Words w;
    return repeated(bytes, {}, [&](int) { return w.sentence(12) + u". "_qs; });
}

// A pasted log: one paragraph of lines of 54 characters.
QString logMarkdown(qint64 bytes) {
    return repeated(bytes, u"Worker log of the night run:\n\n"_qs, [](int i) {
        const int seconds = i * 7;
        return u"2026-12-15 "_qs + QString::number(7 + seconds / 3600 % 17).rightJustified(2, u'0') + u':' +
               QString::number(seconds / 60 % 60).rightJustified(2, u'0') + u':' +
               QString::number(seconds % 60).rightJustified(2, u'0') + u" worker "_qs +
               QString::number(i % 16) + u" finished job "_qs + QString::number(i) + u" ok\n"_qs;
    });
}

// One bullet list of items of a link and a few words each.
QString bulletsMarkdown(qint64 bytes) {
    return repeated(bytes, u"# Links\n\n"_qs, [](int i) {
        return u"- [page "_qs + QString::number(i) + u"](https://example.com/"_qs + QString::number(i) +
               u") read later\n"_qs;
    });
}

// One numbered list, starting at 7.
QString numberedMarkdown(qint64 bytes) {
    return repeated(bytes, u"# Steps\n\n"_qs, [](int i) {
        return QString::number(i + 7) + u". check the run of job "_qs + QString::number(i) +
               u" and go on\n"_qs;
    });
}

// Lists nested 1,000 deep (less in a note under 1 MB), one after the other.
QString nestedMarkdown(qint64 bytes) {
    const int deepest = std::min(1000, int(std::sqrt(double(bytes))));
    return repeated(bytes, {}, [deepest](int i) {
        QString text = u"Tree "_qs + QString::number(i) + u":\n\n"_qs;
        for (int depth = 0; depth < deepest; ++depth)
            text += QString(2 * depth, u' ') + u"- level "_qs + QString::number(depth) + u'\n';
        return text + u'\n';
    });
}

// One table of rows of four short cells.
QString tableMarkdown(qint64 bytes) {
    return repeated(bytes, u"| node | port | team | state |\n|---|---|---|---|\n"_qs, [](int i) {
        return u"| node-"_qs + QString::number(i) + u" | "_qs + QString::number(8000 + i % 1000) +
               u" | team "_qs + QString::number(i % 40) + u" | ok |\n"_qs;
    });
}

// One block quote of paragraphs.
QString quoteMarkdown(qint64 bytes) {
    Words w;
    return repeated(bytes, {}, [&](int) {
        return u"> "_qs + w.sentence(15) + u"\n> "_qs + w.sentence(10) + u"\n>\n"_qs;
    });
}

// Quotes nested 1 to 40 deep, one after the other.
QString nestedQuoteMarkdown(qint64 bytes) {
    Words w;
    return repeated(bytes, {},
                    [&](int i) { return QString(u"> "_qs).repeated(1 + i % 40) + w.sentence(10) + u'\n'; });
}

// One fenced code block.
QString codeMarkdown(qint64 bytes) {
    return repeated(bytes, u"```sh\n"_qs,
                    [](int i) {
                        return u"run --job "_qs + QString::number(i) +
                               u" --retries 3 --log /var/log/job.log\n"_qs;
                    }) +
           u"```\n"_qs;
}

QString headingsMarkdown(qint64 bytes) {
    Words w;
    return repeated(bytes, {},
                    [&](int i) { return QString(1 + i % 6, u'#') + u' ' + w.sentence(5) + u"\n\n"_qs; });
}

// Link reference definitions at the note's end, each used once by short paragraphs before them, in
// the full, collapsed and shortcut forms.
QString referencesMarkdown(qint64 bytes) {
    const int definitions = int(bytes / 90) / 4 * 4;
    QString text = u"# Reading list\n\n"_qs;
    for (int i = 0; i + 3 < definitions; i += 4) {
        text += u"Entry "_qs + QString::number(i / 4) + u": see [the manual][r"_qs + QString::number(i) +
                u"], [r"_qs + QString::number(i + 1) + u"][] and [r"_qs + QString::number(i + 2) +
                u"], then [the notes][R"_qs + QString::number(i + 3) + u"].\n\n"_qs;
    }
    for (int i = 0; i < definitions; ++i)
        text += u"[r"_qs + QString::number(i) + u"]: https://example.com/docs/"_qs + QString::number(i) +
                u" \"Page "_qs + QString::number(i) + u"\"\n"_qs;
    return text;
}

QString htmlMarkdown(qint64 bytes) {
    Words w;
    return repeated(bytes, {}, [&](int i) {
        return u"<div class=\"step\" id=\"s"_qs + QString::number(i) + u"\">\n<p>"_qs + w.sentence(8) +
               u" <b>"_qs + w.word() + u"</b></p>\n</div>\n\n"_qs;
    });
}

// Emphasis and code spans opened and never closed, on the lines of long paragraphs.
QString unclosedMarkdown(qint64 bytes) {
    Words w;
    return repeated(bytes, {}, [&](int i) {
        return u"*"_qs + w.word() + u" _"_qs + w.word() + u" **"_qs + w.word() + u" ~~"_qs + w.word() +
               u" `"_qs + w.word() + u" ["_qs + w.word() + (i % 50 == 49 ? u"\n\n"_qs : u"\n"_qs);
    });
}

QString imagesMarkdown(qint64 bytes) {
    return repeated(bytes, u"# Screenshots\n\n"_qs, [](int i) {
        return u"Step "_qs + QString::number(i) + u": ![screen "_qs + QString::number(i) +
               u"](images/step-"_qs + QString::number(i) + u".png)\n\n"_qs;
    });
}

// With `traceFrom` (milliseconds, 0: none), prints each event the main thread took that long over, with
// its receiver and the processor time it took (the events it sends on within it included).
class TracingApplication : public QApplication {
public:
    using QApplication::QApplication;
    double traceFrom = 0;

    bool notify(QObject* receiver, QEvent* event) override {
        // Events of other threads (a document freed on its own) are theirs.
        if (QThread::currentThread() != thread() || traceFrom <= 0)
            return QApplication::notify(receiver, event);
        QElapsedTimer clock;
        clock.start();
        timespec started{};
        clock_gettime(CLOCK_MONOTONIC, &started);
        const double cpuBefore = threadCpuMilliseconds();
        const int type = event->type();
        // The receiver may be gone once the event is handled (a deferred delete).
        const char* className = receiver->metaObject()->className();
        const QString name = receiver->objectName();
        ++depth_;
        const bool done = QApplication::notify(receiver, event);
        --depth_;
        const double cpu = threadCpuMilliseconds() - cpuBefore;
        const double took = double(clock.nsecsElapsed()) / 1e6;
        if (traceFrom > 0 && took >= traceFrom)
            std::fprintf(stderr, "  busy %.0f ms (cpu %.0f ms): event %d to %s \"%s\" at %ld.%06ld\n", took,
                         cpu, type, className, qPrintable(name), long(started.tv_sec),
                         long(started.tv_nsec / 1000));
        return done;
    }

private:
    int depth_ = 0;
};

// Marks in the trace what the events after it belong to, and when (on the monotonic clock, in seconds,
// as `perf record -k CLOCK_MONOTONIC` stamps its samples).
void phase(const char* name) {
    if (auto* application = static_cast<TracingApplication*>(QCoreApplication::instance());
        application->traceFrom > 0) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::fprintf(stderr, "%s at %ld.%06ld\n", name, long(now.tv_sec), long(now.tv_nsec / 1000));
    }
}

struct Case {
    const char* name;
    QString markdown;
};

int run(const QString& library, const std::vector<Case>& cases, int limit, int settle, int requestAfter) {
    MotionSettings::setReduceMotion(false);
    auto settings = std::make_shared<QSettings>(library + u"/settings.ini"_qs, QSettings::IniFormat);
    auto store = NativeSearchStore::inMemory();
    std::vector<TavrineItem> items;
    for (const Case& note : cases) {
        const QString content = u"---\nschema: tavrine/v1\ntype: note\nname: "_qs +
                                QString::fromUtf8(note.name) + u"\ntags: [bench]\n---\n"_qs + note.markdown;
        items.push_back(MarkdownParser().parse(
            content, library + u"/Notes/"_qs + QString::fromUtf8(note.name) + u".md"_qs, library, 0));
    }
    store->replaceAll(items);

    AppModelOptions options;
    options.store = store;
    options.loadOnStart = false;
    options.registerShortcuts = false;
    AppServices services;
    services.settings = settings;
    auto windows = std::make_shared<bench::PanelWindows>();
    services.windows = windows;
    services.clipboard = std::make_shared<bench::NoClipboard>();
    services.choosers = std::make_shared<bench::NoChoosers>();
    AppModel::Creation creation = AppModel::create(options, services);
    if (!creation.model) {
        std::fprintf(stderr, "bench-note: %s\n", qPrintable(creation.error));
        return 1;
    }
    AppModel& model = *creation.model;
    SearchPanelView panel(
        model, [&model] { model.closeSearchPanel(); }, PanelOverlayFactories{makeDetailOverlay, {}});
    panel.resize(760, 520);
    windows->panel = &panel;
    model.showSearch();
    BusyWatch watch;
    watch.start();
    watch.runUntil([] { return true; }, 500, 5000);

    auto noteView = [&panel] {
        return static_cast<NoteMarkdownView*>(panel.findChild<QWidget*>(u"noteMarkdown"_qs));
    };
    auto rendersRunning = [] { return NoteRendering::counts().running > 0; };
    std::printf("%-13s %4s %6s %7s %6s %8s %6s %7s %7s %8s %6s %6s %6s %6s %14s %6s\n", "note", "MB", "shown",
                "render", "laid", "longest", "(cpu)", "answer", "layouts", "size ms", "close", "(cpu)",
                "stop", "quit", "memory MB", "whole");
    std::printf("%-13s %4s %6s %7s %6s %8s %6s %7s %7s %8s %6s %6s %6s %6s %14s %6s\n", "", "", "ms",
                "cpu ms", "ms", "busy ms", "", "ms", "", "", "busy", "", "ms", "ms", "", "ms");
    for (size_t index = 0; index < cases.size(); ++index) {
        const Case& note = cases[index];
        const long before = residentMegabytes();
        SearchResult result;
        result.id = items[index].id;
        result.item = items[index];

        // A request queued half a second after the click, as the second instance's --toggle is.
        std::atomic<double> answer = -1;
        QElapsedTimer clock;
        std::jthread request([&answer, &clock, requestAfter] {
            std::this_thread::sleep_for(std::chrono::milliseconds(requestAfter));
            const qint64 sent = clock.nsecsElapsed();
            QMetaObject::invokeMethod(
                qApp, [&answer, &clock, sent] { answer = double(clock.nsecsElapsed() - sent) / 1e6; },
                Qt::QueuedConnection);
        });
        const int renderedBefore = NoteRendering::counts().started;
        watch.start();
        clock.start();
        double shown = -1;
        double whole = -1;
        double laidOut = -1;
        phase("open");
        model.search().setDetailResult(result);
        watch.runUntil(
            [&] {
                NoteMarkdownView* view = noteView();
                if (shown < 0 && view && view->isVisible() && view->showsNote())
                    shown = double(clock.nsecsElapsed()) / 1e6;
                if (whole < 0 && view && view->isVisible() && !view->isRendering())
                    whole = double(clock.nsecsElapsed()) / 1e6;
                if (whole >= 0 && laidOut < 0 && view->isLaidOut())
                    laidOut = double(clock.nsecsElapsed()) / 1e6;
                return laidOut >= 0 && answer >= 0;
            },
            settle, limit);
        watch.stop();
        const double openBusy = watch.longest();
        const double openCpu = watch.longestCpu();
        // 0 for a note rendered at once.
        const double renderCpu = NoteRendering::counts().started > renderedBefore
                                     ? NoteRendering::counts().lastCpuMilliseconds
                                     : 0;
        const long open = residentMegabytes();

        QPointer<NoteMarkdownView> view = noteView();
        const int layouts = view ? view->sizeLayouts() : -1;
        double sizeQuery = -1;
        if (view && shown >= 0) {
            QElapsedTimer sizing;
            sizing.start();
            view->heightForWidth(611);
            sizeQuery = double(sizing.nsecsElapsed()) / 1e6;
        }
        watch.start();
        phase("close");
        model.search().closeDetail();
        watch.runUntil([&] { return !panel.detailOverlay() && !rendersRunning(); }, settle, limit);
        watch.stop();
        const double closeBusy = watch.longest();
        const double closeCpu = watch.longestCpu();
        const long after = residentMegabytes();

        // Again, closed as soon as it is on screen.
        phase("open to stop");
        model.search().setDetailResult(result);
        watch.runUntil([&] { return noteView() && noteView()->isVisible(); }, 0, limit);
        clock.start();
        phase("close to stop");
        model.search().closeDetail();
        double stopped = -1;
        watch.runUntil(
            [&] {
                if (stopped < 0 && !rendersRunning())
                    stopped = double(clock.nsecsElapsed()) / 1e6;
                return stopped >= 0 && !panel.detailOverlay();
            },
            settle, limit);

        // Again, stopped as a quit stops it, once its render runs.
        phase("open to quit");
        model.search().setDetailResult(result);
        watch.runUntil([&] { return noteView() && noteView()->isVisible(); }, 0, limit);
        QElapsedTimer wait;
        wait.start();
        while (!rendersRunning() && noteView() && noteView()->isRendering() && wait.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(100, settle)));
        clock.start();
        std::jthread quit([] { NoteRendering::stopAll(); });
        double quitting = -1;
        while (quitting < 0 && clock.elapsed() < limit) {
            if (!rendersRunning())
                quitting = double(clock.nsecsElapsed()) / 1e6;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        quit.join();
        phase("close after quit");
        model.search().closeDetail();
        watch.runUntil([&] { return !panel.detailOverlay(); }, settle, limit);

        std::printf("%-13s %4.1f %6.0f %7.0f %6.0f %8.0f %6.0f %7.0f %7d %8.2f %6.0f %6.0f %6.0f %6.0f "
                    "%4ld/%4ld/%4ld %6.0f\n",
                    note.name, double(note.markdown.size()) / 1024 / 1024, shown, renderCpu, laidOut,
                    openBusy, openCpu, answer.load(), layouts, sizeQuery, closeBusy, closeCpu, stopped,
                    quitting, before, open, after, whole);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    ProcessMemory::configure(); // as the application does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    double megabytes = 5;
    QString only;
    int limit = 60000;
    int settle = 1000;
    int requestAfter = 500;
    double traceFrom = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--megabytes"))
            megabytes = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--only"))
            only = QString::fromUtf8(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--limit"))
            limit = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--settle"))
            settle = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--request-after"))
            requestAfter = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--trace"))
            traceFrom = std::atof(argv[i + 1]);
    }
    QTemporaryDir home;
    // The model's settings and data stay in this run's folder.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(variable, QFile::encodeName(home.path()));
    TracingApplication application(argc, argv);
    application.traceFrom = traceFrom;
    const qint64 bytes = qint64(megabytes * 1024 * 1024);
    const std::pair<const char*, QString (*)(qint64)> shapes[] = {
        {"paragraph", paragraphMarkdown},
        {"log", logMarkdown},
        {"bullets", bulletsMarkdown},
        {"numbered", numberedMarkdown},
        {"nested-list", nestedMarkdown},
        {"table", tableMarkdown},
        {"quote", quoteMarkdown},
        {"nested-quote", nestedQuoteMarkdown},
        {"code", codeMarkdown},
        {"headings", headingsMarkdown},
        {"references", referencesMarkdown},
        {"html", htmlMarkdown},
        {"unclosed", unclosedMarkdown},
        {"images", imagesMarkdown},
        {"mix", mixMarkdown},
    };
    std::vector<Case> cases;
    if (only.isEmpty() || only == u"short"_qs)
        cases.push_back({"short", mixMarkdown(3000)});
    for (const auto& [name, make] : shapes) {
        if (only.isEmpty() || only == QString::fromUtf8(name))
            cases.push_back({name, make(bytes)});
    }
    std::printf("bench-note: a note of about %.1f MB of each shape of Markdown, and a 3 kB note\n",
                megabytes);
    return run(home.path(), cases, limit, settle, requestAfter);
}
