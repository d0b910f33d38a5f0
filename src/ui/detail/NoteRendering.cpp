#include "ui/detail/NoteRendering.h"

#include "core/ProcessMemory.h"
#include "core/text/CompactText.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <utility>
#include <vector>

namespace tavrine::NoteRendering {

namespace {

double threadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

class Queue {
public:
    Queue() {
        pool_.setMaxThreadCount(1);
        decoding_.setMaxThreadCount(1);
    }
    ~Queue() { stopAll(); }

    std::shared_ptr<StopFlag> start(Work work) {
        watchQuit();
        auto stop = std::make_shared<StopFlag>(false);
        {
            QMutexLocker lock(&mutex_);
            std::erase_if(flags_, [](const std::weak_ptr<StopFlag>& flag) { return flag.expired(); });
            flags_.push_back(stop);
        }
        pool_.start([this, stop, work = std::move(work)] { run(*stop, work); });
        return stop;
    }

    void stopAll() {
        {
            QMutexLocker lock(&mutex_);
            for (const std::weak_ptr<StopFlag>& flag : flags_) {
                if (const std::shared_ptr<StopFlag> stop = flag.lock())
                    *stop = true;
            }
            flags_.clear();
        }
        pool_.waitForDone();
        decoding_.waitForDone();
        // The thread ends once it has freed what it was given before.
        QMutexLocker lock(&mutex_);
        if (disposal_.isRunning()) {
            QObject* freer = std::exchange(freer_, nullptr);
            QMetaObject::invokeMethod(
                freer,
                [freer] {
                    freer->deleteLater(); // as the thread ends
                    QThread::currentThread()->quit();
                },
                Qt::QueuedConnection);
            disposal_.wait();
        }
    }

    std::optional<QString> decode(const CompactText& note, const StopFlag& stop) {
        struct Decoding {
            std::atomic<bool> done = false;
            QString text;
        };
        auto decoding = std::make_shared<Decoding>();
        decoding_.start([decoding, note] {
            decoding->text = note.toString();
            decoding->done = true;
        });
        while (!decoding->done) {
            if (stop)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::move(decoding->text);
    }

    void discard(QObject* object) {
        if (const QCoreApplication* application = QCoreApplication::instance();
            application && QThread::currentThread() == application->thread())
            watchQuit();
        QObject* freer = nullptr;
        {
            QMutexLocker lock(&mutex_);
            if (!disposal_.isRunning()) {
                disposal_.start();
                freer_ = new QObject;
                freer_->moveToThread(&disposal_);
            }
            freer = freer_;
            ++freeing_;
        }
        // Timers still registered here (a paced note's layout timer, held back) would be moved by a
        // queued call that its deletion may overtake, which then leaks; none is needed on the way out.
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
            dispatcher && object->thread() == QThread::currentThread()) {
            dispatcher->unregisterTimers(object);
            for (QObject* child : object->findChildren<QObject*>())
                dispatcher->unregisterTimers(child);
        }
        object->moveToThread(&disposal_);
        QMetaObject::invokeMethod(
            freer,
            [this, object] {
                delete object;
                --freeing_;
                settleSoon();
            },
            Qt::QueuedConnection);
        settleSoon();
    }

    Counts counts() {
        QMutexLocker lock(&mutex_);
        Counts counts = counts_;
        counts.freeing = freeing_;
        counts.settleSlices = settleSlices_;
        counts.settling = settlingNow_;
        return counts;
    }

private:
    void run(const StopFlag& stop, const Work& work) {
        if (stop) {
            QMutexLocker lock(&mutex_);
            ++counts_.stopped;
            return;
        }
        {
            QMutexLocker lock(&mutex_);
            ++counts_.started;
            counts_.mostAtOnce = std::max(counts_.mostAtOnce, ++counts_.running);
        }
        const double cpuBefore = threadCpuMilliseconds();
        const bool done = work(stop);
        const double cpu = threadCpuMilliseconds() - cpuBefore;
        {
            QMutexLocker lock(&mutex_);
            counts_.lastCpuMilliseconds = cpu;
            --counts_.running;
            if (!done)
                ++counts_.stopped;
        }
    }

    // What the freeing thread gives back to the interface thread's arena (the layout of a long note, made
    // there) is sorted there a slice at a time while it comes, not left to the interface's next request
    // to sort all at once.
    void settleSoon() {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application || QCoreApplication::closingDown())
            return;
        if (QThread::currentThread() != application->thread()) {
            QMetaObject::invokeMethod(
                application, [this] { settleSoon(); }, Qt::QueuedConnection);
            return;
        }
        slicesSinceFreed_ = 0;
        if (!settling_) {
            settling_ = new QTimer(application);
            QObject::connect(settling_, &QTimer::timeout, settling_, [this] {
                const bool settled = ProcessMemory::settleFreed(settleSlice);
                ++settleSlices_;
                // Once all is freed, settled or not: a loaded machine can make a step look long.
                if (freeing_ == 0 && (settled || ++slicesSinceFreed_ >= slicesOnceFreed)) {
                    settling_->stop();
                    settlingNow_ = false;
                    return;
                }
                // Behind the freeing thread: the next slice comes as soon as the interface has had its
                // turn, so that no paint finds more than a slice's worth to sort.
                settling_->setInterval(settled ? settleEvery : std::chrono::milliseconds(0));
            });
        }
        if (!settling_->isActive()) {
            settling_->setInterval(settleEvery);
            settling_->start();
            settlingNow_ = true;
        }
    }

    // Stopped when the application quits, before its windows and fonts go.
    void watchQuit() {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application || application == watched_)
            return;
        watched_ = application;
        QObject::connect(application, &QCoreApplication::aboutToQuit, application, &NoteRendering::stopAll);
        qAddPostRoutine(&NoteRendering::stopAll);
    }

    QThreadPool pool_;
    QThreadPool decoding_;
    QThread disposal_;
    // Lives on the disposal thread: what is given to it to free is freed there, in turn.
    QObject* freer_ = nullptr;
    // Given to free and not freed yet.
    std::atomic<int> freeing_ = 0;
    // A slice of settling, and how often one looks while the freeing thread gives back no more than that.
    static constexpr std::chrono::milliseconds settleSlice{2};
    static constexpr std::chrono::milliseconds settleEvery{10};
    // Slices taken at most once nothing is left to free.
    static constexpr int slicesOnceFreed = 50;
    int slicesSinceFreed_ = 0; // the interface thread's
    // Read by counts() on any thread.
    std::atomic<int> settleSlices_ = 0;
    std::atomic<bool> settlingNow_ = false;
    // The interface thread's; a child of the application, which it goes with.
    QPointer<QTimer> settling_;
    QMutex mutex_;
    std::vector<std::weak_ptr<StopFlag>> flags_;
    Counts counts_;
    QCoreApplication* watched_ = nullptr; // the application whose quit is watched; main thread only
};

Queue& queue() {
    static Queue instance;
    return instance;
}

} // namespace

std::shared_ptr<StopFlag> start(Work work) {
    return queue().start(std::move(work));
}

void stopAll() {
    queue().stopAll();
}

Counts counts() {
    return queue().counts();
}

std::optional<QString> decode(const CompactText& note, const StopFlag& stop) {
    return queue().decode(note, stop);
}

void discard(QObject* object) {
    queue().discard(object);
}

} // namespace tavrine::NoteRendering
