// Opening and closing a large note's detail on the real panel, offscreen: how long the main thread is
// kept busy, how late it answers a request sent half a second after the click (as `tavrine --toggle`
// is), what a size query of the Markdown view costs, and the memory it takes.
// Usage: bench-note [--megabytes M] [--images N] [--log-lines N] [--references N] [--list-items N]
//                   [--numbered-items N]
//   (defaults: a 5 MB note of ordinary Markdown, a note of 5000 images, a pasted log of 40000 lines in
//   one paragraph, a note of 40000 link reference definitions used by short paragraphs, a bullet list
//   of 100000 items, a numbered list of 100000 items, and a short note)
// For each note it prints:
//   open: from the click (the detail result set) to the note shown rendered;
//   longest busy: the longest stretch in which the main thread ran no event, from the click until the
//     panel has been idle for a second (so the layout that goes on after the note is shown counts);
//   answer at 0.5 s: how long a call queued to the main thread 0.5 s after the click waited;
//   layouts: how many times the Markdown view laid the note out to answer size queries while it opened;
//   size query: the Markdown view's height for a width it was not asked before, then the same again;
//   close: from closing the detail to the detail gone, and the longest busy until the panel has been
//     idle for a second;
//   stop: from closing the detail to no render running (0 for a note already shown);
//   resident memory before the click, once opened and after the close.
// The notes "closed" (the large one again) and "stop-..." are closed as soon as their detail is on
// screen, while they render: the numbered list, and two notes as large as the large one that are parsed
// whole (a paragraph with a span over all its lines, and ordinary Markdown with a link reference
// definition not told for certain).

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
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

using namespace tavrine;

namespace {

long residentMegabytes() {
    ProcessMemory::releaseFreed();
    return bench::statusKilobytes("VmRSS:") / 1024;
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
        last_.start();
        timer_.start();
    }
    void stop() {
        tick();
        timer_.stop();
    }
    double longest() const { return longest_; }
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
    }
    QTimer timer_;
    QElapsedTimer last_;
    double longest_ = 0;
    double recent_ = 0;
};

// Ordinary Markdown of about `bytes` bytes: headings, paragraphs with emphasis, code and links,
// lists, fenced code and small tables.
QString ordinaryMarkdown(qint64 bytes) {
    const QStringList& words = bench::generatorVocabulary();
    std::mt19937 random(20261212);
    auto word = [&] { return words[int(random() % words.size())]; };
    auto sentence = [&](int count) {
        QStringList parts;
        for (int i = 0; i < count; ++i)
            parts.append(word());
        return parts.join(u' ');
    };
    QString text;
    text.reserve(bytes + 4096);
    for (int section = 0; text.size() < bytes; ++section) {
        text += u"## "_qs + sentence(4) + u' ' + QString::number(section) + u"\n\n"_qs;
        for (int paragraph = 0; paragraph < 3; ++paragraph) {
            text += sentence(30) + u" **"_qs + word() + u"** `"_qs + word() + u"` ["_qs + word() +
                    u"](https://example.com/"_qs + word() + u") "_qs + sentence(25) + u"\n\n"_qs;
        }
        for (int item = 0; item < 4; ++item)
            text += u"- "_qs + sentence(8) + u'\n';
        text += u"\n```sh\n"_qs + word() + u" --"_qs + word() + u' ' + word() + u"\n```\n\n"_qs;
        text += u"| "_qs + word() + u" | "_qs + word() + u" |\n|---|---|\n| "_qs + sentence(3) + u" | "_qs +
                sentence(3) + u" |\n\n"_qs;
    }
    return text;
}

// A pasted log: one paragraph of `lines` lines, 54 characters each.
QString logMarkdown(int lines) {
    QString text = u"Worker log of the night run:\n\n"_qs;
    text.reserve(qsizetype(lines) * 56 + 64);
    for (int i = 0; i < lines; ++i) {
        const int seconds = i * 7;
        text += u"2026-12-15 "_qs + QString::number(7 + seconds / 3600 % 17).rightJustified(2, u'0') + u':' +
                QString::number(seconds / 60 % 60).rightJustified(2, u'0') + u':' +
                QString::number(seconds % 60).rightJustified(2, u'0') + u" worker "_qs +
                QString::number(i % 16) + u" finished job "_qs + QString::number(i) + u" ok\n"_qs;
    }
    return text;
}

// `definitions` link reference definitions at the note's end, each used once by short paragraphs
// before them, in the full, collapsed and shortcut forms.
QString referencesMarkdown(int definitions) {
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

// One bullet list of `items` items of a link and a few words each.
QString listMarkdown(int items) {
    QString text = u"# Links\n\n"_qs;
    for (int i = 0; i < items; ++i)
        text += u"- [page "_qs + QString::number(i) + u"](https://example.com/"_qs + QString::number(i) +
                u") read later\n"_qs;
    return text;
}

// One numbered list of `items` items of a few words each.
QString numberedMarkdown(int items) {
    QString text = u"# Steps\n\n"_qs;
    for (int i = 0; i < items; ++i)
        text +=
            QString::number(i + 1) + u". check the run of job "_qs + QString::number(i) + u" and go on\n"_qs;
    return text;
}

// One paragraph of about `bytes` bytes whose emphasis opens on its first line and closes on its last:
// nowhere can it be cut.
QString spanningParagraphMarkdown(qint64 bytes) {
    QString text = logMarkdown(int(bytes / 56));
    text.insert(text.indexOf(u"\n\n"_qs) + 2, u'*');
    text.insert(text.size() - 1, u'*');
    return text;
}

// Ordinary Markdown of about `bytes` bytes, with a link reference definition whose destination is on
// the line after its label: the note is parsed whole.
QString unsureDefinitionMarkdown(qint64 bytes) {
    return u"See [the manual].\n\n[the manual]:\nhttps://example.com/manual\n\n"_qs + ordinaryMarkdown(bytes);
}

QString imagesMarkdown(int images) {
    QString text = u"# Screenshots\n\n"_qs;
    for (int i = 0; i < images; ++i)
        text += u"Step "_qs + QString::number(i) + u": ![screen "_qs + QString::number(i) +
                u"](images/step-"_qs + QString::number(i) + u".png)\n\n"_qs;
    return text;
}

struct Case {
    const char* name;
    QString markdown;
    // Closed as soon as the detail is on screen, not once the note is shown and the panel idle.
    bool closedAtOnce = false;
};

int run(const QString& library, const std::vector<Case>& cases) {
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

    std::printf("%-13s %9s %12s %10s %8s %13s %11s %9s %12s %8s %16s\n", "note", "open ms", "longest ms",
                "answer ms", "layouts", "size query ms", "again ms", "close ms", "close busy", "stop ms",
                "memory MB");
    for (size_t index = 0; index < cases.size(); ++index) {
        const Case& note = cases[index];
        const long before = residentMegabytes();
        SearchResult result;
        result.id = items[index].id;
        result.item = items[index];

        // A request queued half a second after the click, as the second instance's --toggle is.
        std::atomic<double> answer = -1;
        QElapsedTimer clock;
        std::jthread request([&answer, &clock] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const qint64 sent = clock.nsecsElapsed();
            QMetaObject::invokeMethod(
                qApp, [&answer, &clock, sent] { answer = double(clock.nsecsElapsed() - sent) / 1e6; },
                Qt::QueuedConnection);
        });
        auto noteView = [&panel] {
            return static_cast<NoteMarkdownView*>(panel.findChild<QWidget*>(u"noteMarkdown"_qs));
        };
        auto shown = [&] {
            NoteMarkdownView* view = noteView();
            return view && view->isVisible() && (note.closedAtOnce || !view->isRendering());
        };
        watch.start();
        clock.start();
        double opened = -1;
        model.search().setDetailResult(result);
        watch.runUntil(
            [&] {
                if (opened < 0 && shown())
                    opened = double(clock.nsecsElapsed()) / 1e6;
                return opened >= 0 && (note.closedAtOnce || answer >= 0);
            },
            note.closedAtOnce ? 0 : 1000, 300000);
        watch.stop();
        const double openBusy = watch.longest();
        const long open = residentMegabytes();

        QPointer<NoteMarkdownView> view = noteView();
        double first = -1, again = -1;
        int layouts = view ? view->sizeLayouts() : -1;
        if (view && !note.closedAtOnce) {
            QElapsedTimer sizing;
            sizing.start();
            view->heightForWidth(611);
            first = double(sizing.nsecsElapsed()) / 1e6;
            sizing.restart();
            for (int i = 0; i < 10; ++i)
                view->heightForWidth(611);
            again = double(sizing.nsecsElapsed()) / 1e6 / 10;
        }

        watch.start();
        clock.start();
        model.search().closeDetail();
        double closed = -1;
        double stopped = -1;
        watch.runUntil(
            [&] {
                // A view closed at once counts the layouts of its whole life.
                if (view && note.closedAtOnce)
                    layouts = view->sizeLayouts();
                if (closed < 0 && !panel.detailOverlay())
                    closed = double(clock.nsecsElapsed()) / 1e6;
                if (stopped < 0 && NoteRendering::counts().running == 0)
                    stopped = double(clock.nsecsElapsed()) / 1e6;
                return closed >= 0 && stopped >= 0 && answer >= 0;
            },
            1000, 300000);
        watch.stop();
        const long after = residentMegabytes();
        std::printf("%-13s %9.0f %12.0f %10.0f %8d %13.2f %11.3f %9.0f %12.0f %8.0f %5ld/%4ld/%4ld\n",
                    note.name, opened, openBusy, answer.load(), layouts, first, again, closed,
                    watch.longest(), stopped, before, open, after);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    double megabytes = 5;
    int images = 5000;
    int logLines = 40000;
    int references = 40000;
    int listItems = 100000;
    int numberedItems = 100000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--megabytes"))
            megabytes = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--images"))
            images = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--log-lines"))
            logLines = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--references"))
            references = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--list-items"))
            listItems = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--numbered-items"))
            numberedItems = std::atoi(argv[i + 1]);
    }
    QTemporaryDir home;
    // The model's settings and data stay in this run's folder.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(variable, QFile::encodeName(home.path()));
    QApplication application(argc, argv);
    const qint64 bytes = qint64(megabytes * 1024 * 1024);
    const std::vector<Case> cases{
        {"short", ordinaryMarkdown(3000)},
        {"images", imagesMarkdown(images)},
        {"log", logMarkdown(logLines)},
        {"references", referencesMarkdown(references)},
        {"list", listMarkdown(listItems)},
        {"numbered", numberedMarkdown(numberedItems)},
        {"large", ordinaryMarkdown(bytes)},
        {"closed", ordinaryMarkdown(bytes), true},
        {"stop-numbered", numberedMarkdown(numberedItems), true},
        {"stop-spans", spanningParagraphMarkdown(bytes), true},
        {"stop-unsure", unsureDefinitionMarkdown(bytes), true},
    };
    std::printf(
        "bench-note: a %.1f MB note of ordinary Markdown, a note of %d images, a log of %d lines in one "
        "paragraph, %d link reference definitions, a bullet list of %d items, a numbered list of %d items, "
        "a 3 kB note\n",
        megabytes, images, logLines, references, listItems, numberedItems);
    return run(home.path(), cases);
}
