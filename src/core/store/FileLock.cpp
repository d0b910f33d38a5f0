/*
 * Holds a flock on an open descriptor, so fd_ is both the lock and the record of owning it.
 */
#include "core/store/FileLock.h"

#include "core/SystemError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tavrine {

FileLock::FileLock(QString path)
    : path_(std::move(path)) {}

FileLock::~FileLock() {
    if (fd_ >= 0)
        ::close(fd_); // lets the lock go
}

FileLock::Outcome FileLock::tryLock() {
    // Opening and locking again would compete with our own descriptor, since flock belongs to the
    // open file.
    if (fd_ >= 0)
        return Outcome::owned;
    failure_.reset();
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        failure_ = couldNotWrite(path_, errno);
        return Outcome::failed;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        // Saved first, because close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        // Contention is an ordinary outcome, so failure_ stays empty.
        if (error == EWOULDBLOCK)
            return Outcome::heldElsewhere;
        failure_ = u"Could not lock "_qs + path_ + u": "_qs + systemErrorCause(error) + u"."_qs;
        return Outcome::failed;
    }
    fd_ = fd;
    return Outcome::owned;
}

} // namespace tavrine
