#pragma once

#include <QString>

#include <optional>

namespace tavrine {

// An exclusive lock on a file that the kernel holds for this process (flock) and lets go when the
// process ends, however it ends. Taking it writes nothing, so a full disk does not keep the lock from
// its owner, and a lock is never mistaken for another process's when the file could not be opened.
class FileLock {
public:
    enum class Outcome { owned, heldElsewhere, failed };

    explicit FileLock(QString path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Tries once, without waiting.
    Outcome tryLock();
    bool isOwned() const { return fd_ >= 0; }
    // Why the last tryLock() failed, naming the file: "Could not write /…/engine.lock: the disk is
    // full."; none unless it failed.
    const std::optional<QString>& failure() const { return failure_; }
    const QString& path() const { return path_; }

private:
    QString path_;
    int fd_ = -1;
    std::optional<QString> failure_;
};

} // namespace tavrine
