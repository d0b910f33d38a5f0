#include "model/library/LibraryWatch.h"

#include "core/library/LibraryFolder.h"
#include "model/library/LibraryFingerprint.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace tavrine {
namespace {

// What a folder's watch reports: its entries created, deleted, moved, written or touched, and the folder
// itself going away.
constexpr std::uint32_t watchMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                    IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                    IN_EXCL_UNLINK;

bool isInside(const std::string& path, const std::string& folder) {
    return path == folder || path.starts_with(folderPrefix(folder));
}

// File systems whose changes made elsewhere (on another machine, behind a FUSE server) raise no inotify
// events here.
bool raisesNoEvents(const std::string& folder) {
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0)
        return false;
    switch (static_cast<std::uint32_t>(info.f_type)) {
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x65735546: // FUSE
    case 0x73757245: // Coda
    case 0x6B414653: // AFS
    case 0x5346414F: // OpenAFS
    case 0x01021997: // 9P
    case 0x00C36400: // Ceph
        return true;
    default:
        return false;
    }
}

std::int64_t userWatchLimit() {
    QFile file(u"/proc/sys/fs/inotify/max_user_watches"_qs);
    if (!file.open(QIODevice::ReadOnly))
        return 8192; // the kernel's smallest default
    bool ok = false;
    const std::int64_t limit = file.readAll().trimmed().toLongLong(&ok);
    return ok && limit > 0 ? limit : 8192;
}

} // namespace

struct LibraryWatch::Listener {
    explicit Listener(int descriptor)
        : fd(descriptor) {}
    ~Listener() { ::close(fd); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    const int fd;
    // Held from adding a watch until its folder is recorded, so that no event names an unknown watch.
    std::mutex mutex;
    std::unordered_map<int, std::string> folders; // by watch descriptor
};

struct LibraryWatch::WalkOutcome {
    LibraryWalk walk;
    std::shared_ptr<LibrarySnapshot> snapshot;
    bool whole = false;
    bool listening = false; // every folder has a watch
};

LibraryWatch::LibraryWatch(QThreadPool* pool, Options options, WalkHandler onWalk, QObject* parent)
    : QObject(parent)
    , pool_(pool)
    , options_(options)
    , onWalk_(std::move(onWalk)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (mode_ != Mode::stopped && !walking_)
            startWalk();
    });
}

LibraryWatch::~LibraryWatch() {
    stop();
}

void LibraryWatch::start(const QString& rootPath) {
    stop();
    rootPath_ = rootPath;
    cancelWalk_ = std::make_shared<std::atomic<bool>>(false);
    if (options_.useEvents) {
        const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd >= 0) {
            listener_ = std::make_shared<Listener>(fd);
            notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(notifier_, &QSocketNotifier::activated, this, &LibraryWatch::readEvents);
        }
    }
    if (listener_) {
        // The first walk sets up the folders' watches.
        mode_ = Mode::events;
        startWalk();
    } else {
        mode_ = Mode::timed;
        scheduleWalk(options_.period);
    }
}

void LibraryWatch::stop() {
    ++generation_;
    if (cancelWalk_)
        cancelWalk_->store(true);
    cancelWalk_.reset();
    timer_.stop();
    delete notifier_;
    listener_.reset(); // the descriptor closes once a walk still under way lets go of it
    mode_ = Mode::stopped;
    walking_ = false;
    snapshot_.reset();
    lastWalk_.reset();
    changedFolders_.clear();
    wholeWalkDue_ = false;
}

std::int64_t LibraryWatch::folderLimit() const {
    static const std::int64_t userLimit = userWatchLimit();
    return std::min(options_.maxWatchedFolders, userLimit / 4);
}

void LibraryWatch::startWalk() {
    const bool whole = mode_ != Mode::events || !snapshot_ || snapshot_->folders.empty() || wholeWalkDue_;
    if (!whole && changedFolders_.empty() && lastWalk_) {
        // Nothing reported since the last walk: what it saw still holds.
        const LibraryWalk walk = *lastWalk_;
        handOver(walk);
        return;
    }
    std::vector<LibraryFolderRefresh> folders;
    if (!whole) {
        for (const auto& [path, deep] : changedFolders_)
            folders.push_back({path, deep});
    }
    changedFolders_.clear();
    wholeWalkDue_ = false;
    std::shared_ptr<LibrarySnapshot> snapshot =
        whole ? std::make_shared<LibrarySnapshot>() : std::exchange(snapshot_, nullptr);
    walking_ = true;
    QPointer<LibraryWatch> self(this);
    pool_->start([self, generation = generation_, root = rootPath_, listener = listener_,
                  cancel = cancelWalk_, limit = folderLimit(), whole, folders = std::move(folders),
                  snapshot = std::move(snapshot)] {
        WalkOutcome outcome;
        std::unordered_set<int> watched;
        std::unordered_map<dev_t, bool> silentDevices;
        bool listening = listener != nullptr;
        LibraryWalkOptions options;
        options.cancel = cancel.get();
        if (listener) {
            options.beforeListing = [&](const std::string& folder, dev_t device) {
                if (!listening)
                    return;
                const auto [known, isNew] = silentDevices.try_emplace(device, false);
                if (isNew)
                    known->second = raisesNoEvents(folder);
                const std::lock_guard lock(listener->mutex);
                const std::size_t count = whole ? watched.size() : listener->folders.size();
                if (known->second || static_cast<std::int64_t>(count) >= limit) {
                    listening = false;
                    return;
                }
                const int wd = ::inotify_add_watch(listener->fd, folder.c_str(), watchMask);
                if (wd >= 0) {
                    watched.insert(wd);
                    listener->folders[wd] = folder;
                } else if (errno == ENOSPC || errno == ENOMEM) {
                    listening = false; // the user's watch limit is reached
                }
            };
        }
        if (whole) {
            outcome.walk = walkLibrary(root, options, *snapshot);
        } else {
            if (listener) {
                // A folder that came or went takes its watches along; those still in the library are
                // added again as it is walked.
                const std::lock_guard lock(listener->mutex);
                std::erase_if(listener->folders, [&](const auto& watch) {
                    const bool below = std::any_of(folders.begin(), folders.end(), [&](const auto& refresh) {
                        return refresh.deep && isInside(watch.second, refresh.path);
                    });
                    if (below)
                        ::inotify_rm_watch(listener->fd, watch.first);
                    return below;
                });
            }
            outcome.walk = rewalkFolders(*snapshot, folders, options);
        }
        if (listener && listening && whole && !outcome.walk.cancelled) {
            // Folders that left the library since the last walk are no longer listened to.
            const std::lock_guard lock(listener->mutex);
            std::erase_if(listener->folders, [&](const auto& watch) {
                const bool gone = !watched.contains(watch.first);
                if (gone)
                    ::inotify_rm_watch(listener->fd, watch.first);
                return gone;
            });
        }
        outcome.snapshot = snapshot;
        outcome.whole = whole;
        outcome.listening = listening;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = std::move(self), generation, outcome = std::move(outcome)] {
                if (self)
                    self->finishWalk(generation, outcome);
            },
            Qt::QueuedConnection);
    });
}

void LibraryWatch::finishWalk(std::uint64_t generation, const WalkOutcome& outcome) {
    if (generation != generation_)
        return; // stopped or restarted meanwhile
    walking_ = false;
    if (outcome.whole)
        ++wholeWalkCount_;
    if (outcome.walk.cancelled) {
        snapshot_.reset();
        lastWalk_.reset();
    } else {
        snapshot_ = outcome.snapshot;
        lastWalk_ = outcome.walk;
    }
    if (mode_ == Mode::events && !outcome.listening)
        fallBackToTimer();
    handOver(outcome.walk);
}

void LibraryWatch::handOver(const LibraryWalk& walk) {
    const std::uint64_t generation = generation_;
    ++walkCount_;
    const bool settled = walk.cancelled || onWalk_(walk);
    if (generation != generation_)
        return; // the handler restarted or stopped the watch
    if (mode_ == Mode::timed)
        scheduleWalk(options_.period);
    else if (!changedFolders_.empty() || wholeWalkDue_)
        scheduleWalk(options_.settle);
    else if (!settled || walk.folders == 0)
        // Asked again until an import has taken the change in; a library folder that cannot be listed
        // now has no watch and is looked at again on the timer.
        scheduleWalk(options_.period);
}

void LibraryWatch::readEvents() {
    if (!listener_)
        return;
    const std::string root = QFile::encodeName(rootPath_).toStdString();
    alignas(inotify_event) char buffer[16 * 1024];
    bool changed = false;
    const auto folderChanged = [&](const std::string& folder, bool deep) {
        bool& known = changedFolders_[folder];
        known = known || deep;
        changed = true;
    };
    for (;;) {
        const ssize_t length = ::read(listener_->fd, buffer, sizeof buffer);
        if (length <= 0)
            break; // drained (EAGAIN), or the descriptor failed
        for (const char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                wholeWalkDue_ = changed = true;
                continue;
            }
            std::string folder;
            {
                const std::lock_guard lock(listener_->mutex);
                const auto watch = listener_->folders.find(event->wd);
                // A watch given up by a walk that then listed its folder again: what it reports, that walk
                // has seen.
                if (watch == listener_->folders.end())
                    continue;
                if (event->mask & IN_IGNORED) {
                    listener_->folders.erase(watch);
                    continue;
                }
                folder = watch->second;
            }
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                if (folder == root)
                    wholeWalkDue_ = changed = true;
                else if (event->mask & IN_UNMOUNT)
                    folderChanged(folder, true);
                continue; // a sub-folder that went is reported by its parent too
            }
            if (event->len == 0)
                continue; // the folder's own attributes
            const std::string_view name(event->name);
            if (name.empty() || isHiddenLibraryName(name))
                continue; // hidden files and folders do not count
            if (event->mask & IN_ISDIR) {
                // A folder that came, went or changed its permissions: all below it.
                if (event->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB))
                    folderChanged(folderPrefix(folder) + std::string(name), true);
            } else if (isMarkdownFileName(name)) {
                folderChanged(folder, false);
            }
        }
    }
    if (changed && !walking_)
        scheduleWalk(options_.settle);
}

void LibraryWatch::scheduleWalk(std::chrono::milliseconds delay) {
    if (timer_.isActive() && timer_.remainingTimeAsDuration() <= delay)
        return;
    timer_.start(delay);
}

void LibraryWatch::fallBackToTimer() {
    delete notifier_;
    listener_.reset();
    mode_ = Mode::timed;
}

} // namespace tavrine
