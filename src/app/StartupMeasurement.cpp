/*
 * Times a start from within the event loop. start() watches the panel and has it shown; the first
 * paint seen leads to the first printed line, and a later one with result rows visible leads to
 * the next two and starts a poll, which quits once the model is idle. The three flags keep these
 * steps in order and let each paint step happen once.
 */
#include "StartupMeasurement.h"

#include "model/AppModel.h"
#include "ui/shell/ShellWindows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

#include <cstdio>
#include <ctime>

namespace tavrine {

namespace {

long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

long long residentKibibytes() {
    // Files under /proc tell no size: read them whole.
    QFile status(u"/proc/self/status"_qs);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

void print(const char* name, long long value) {
    std::printf("%s %lld\n", name, value);
    // Output to a pipe is buffered, so without the flush a reader would get the line late.
    std::fflush(stdout);
}

// A large library's import under a busy machine takes minutes.
constexpr int longestRunMs = 600'000;

} // namespace

StartupMeasurement::StartupMeasurement(AppModel& model, ShellWindows& windows, QObject* parent)
    : QObject(parent)
    , model_(model)
    , windows_(windows) {
    idlePoll_.setInterval(20);
    connect(&idlePoll_, &QTimer::timeout, this, &StartupMeasurement::checkIdle);
}

void StartupMeasurement::start() {
    // Also ends a run whose library never yields a result; exit code 1 tells it from a finished
    // one.
    QTimer::singleShot(longestRunMs, qApp, [] {
        std::fputs("tavrine: the start-up measurement did not finish within ten minutes.\n", stderr);
        QCoreApplication::exit(1);
    });
    // The filter and the connection come before showSearch(), so that the first paint and early
    // results are not missed.
    windows_.searchPanel().panel().installEventFilter(this);
    connect(&model_.search(), &SearchSession::resultsChanged, this, [this] {
        // Results in the model are not yet on screen: this only arms the filter, which waits for a
        // paint with visible rows.
        if (!resultsSeen_ && !model_.search().visibleResults().empty())
            waitingForResults_ = true;
    });
    model_.showSearch();
}

bool StartupMeasurement::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) {
        if (!panelSeen_) {
            panelSeen_ = true;
            afterPaint(&StartupMeasurement::panelPainted);
        } else if (waitingForResults_ && !resultsSeen_ && rowsShown()) {
            // Set before the deferred step runs, so that another paint in between cannot schedule
            // it twice.
            resultsSeen_ = true;
            afterPaint(&StartupMeasurement::resultsPainted);
        }
    }
    // The event is only observed; returning true would keep it from the panel, which would then
    // not paint.
    return false;
}

// The panel's view names each result row "resultRow:<id>".
bool StartupMeasurement::rowsShown() const {
    const QList<QWidget*> rows =
        windows_.searchPanel().panel().findChildren<QWidget*>(QRegularExpression(u"^resultRow:"_qs));
    return std::any_of(rows.cbegin(), rows.cend(), [](const QWidget* row) { return row->isVisible(); });
}

// The paint under way finishes (and reaches the screen) before the next turn of the event loop.
void StartupMeasurement::afterPaint(void (StartupMeasurement::*step)()) {
    QTimer::singleShot(0, this, step);
}

void StartupMeasurement::panelPainted() {
    print("panel-shown-ns", monotonicNanoseconds());
}

void StartupMeasurement::resultsPainted() {
    print("first-results-ns", monotonicNanoseconds());
    print("rss-first-results-kib", residentKibibytes());
    idlePoll_.start();
}

void StartupMeasurement::checkIdle() {
    if (!model_.isIdle() || model_.library().isRescanning())
        return;
    idlePoll_.stop();
    print("rss-idle-kib", residentKibibytes());
    QCoreApplication::quit();
}

} // namespace tavrine
