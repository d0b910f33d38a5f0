#pragma once

#include "model/library/LibraryFingerprint.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QSocketNotifier;
class QThreadPool;

namespace tavrine {

// Watches the library folder and walks it (computing its fingerprint) when it may have changed.
//
// Where it can, the watch listens to the kernel (inotify) on every folder of the library. It walks the
// whole library once, then only the folders that reported a change to a Markdown file or a sub-folder,
// once the changes have been quiet for a moment, and patches what it finds into what the whole walk saw;
// when events were lost it walks the whole library again. Where it cannot listen (inotify unavailable,
// more folders than it may watch, a network or FUSE file system whose remote changes raise no events), it
// walks the whole library on a timer, every period. Walks run on the thread pool; the fingerprint comes
// back to the main thread, where the handler says whether the index already holds that state. While it
// does not, the watch hands the handler its latest fingerprint again every period (walking it again when
// on the timer), so that a change an import has not yet taken in is asked for again.
class LibraryWatch : public QObject {
public:
    enum class Mode { stopped, events, timed };

    struct Options {
        // The timed walk's period, and how often a walk is repeated while the library is ahead of its index.
        std::chrono::milliseconds period{3000};
        // How long after a change the walk it calls for starts, so that a burst of changes makes one walk.
        std::chrono::milliseconds settle{150};
        // The most folders the watch listens to; a larger library is walked on the timer. Also kept below
        // a quarter of the user's inotify watch limit, which other programs share.
        std::int64_t maxWatchedFolders = 16384;
        // False walks on the timer alone.
        bool useEvents = true;
    };

    // Receives each walk on the main thread; returns true when the index holds the state its fingerprint
    // describes.
    using WalkHandler = std::function<bool(const LibraryWalk& walk)>;

    LibraryWatch(QThreadPool* pool, Options options, WalkHandler onWalk, QObject* parent = nullptr);
    ~LibraryWatch() override;

    // Starts watching the folder, replacing any earlier watch.
    void start(const QString& rootPath);
    void stop();

    Mode mode() const { return mode_; }
    const QString& rootPath() const { return rootPath_; }
    // Fingerprints handed to the handler since construction, repeated ones included.
    std::int64_t walkCount() const { return walkCount_; }
    // Walks of the whole library since construction.
    std::int64_t wholeWalkCount() const { return wholeWalkCount_; }

private:
    struct Listener;
    struct WalkOutcome;

    void startWalk();
    void finishWalk(std::uint64_t generation, const WalkOutcome& outcome);
    void handOver(const LibraryWalk& walk);
    void readEvents();
    void scheduleWalk(std::chrono::milliseconds delay);
    void fallBackToTimer();
    std::int64_t folderLimit() const;

    QThreadPool* pool_;
    Options options_;
    WalkHandler onWalk_;
    QString rootPath_;
    Mode mode_ = Mode::stopped;
    std::shared_ptr<Listener> listener_;
    QPointer<QSocketNotifier> notifier_;
    QTimer timer_;
    std::shared_ptr<std::atomic<bool>> cancelWalk_;
    std::uint64_t generation_ = 0; // raised by start and stop, so that a late walk is ignored
    bool walking_ = false;
    // What the last walk saw (none while a walk has it, or after one was cancelled), and its fingerprint.
    std::shared_ptr<LibrarySnapshot> snapshot_;
    std::optional<LibraryWalk> lastWalk_;
    // Folders that reported changes since the last walk began (deep: a sub-folder came or went), and
    // whether events were lost.
    std::map<std::string, bool> changedFolders_;
    bool wholeWalkDue_ = false;
    std::int64_t walkCount_ = 0;
    std::int64_t wholeWalkCount_ = 0;
};

} // namespace tavrine
