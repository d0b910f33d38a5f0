#include "core/store/AtomicFile.h"

#include "core/Error.h"
#include "core/SystemError.h"

#include <QFile>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tavrine {
namespace {

// Writes everything, or gives the error number.
int writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= written;
    }
    return 0;
}

} // namespace

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(path);
    // A name of its own, beside the file: the rename then stays on one file system.
    const QByteArray temporary =
        target + ".tmp-" + QUuid::createUuid().toString(QUuid::Id128).left(12).toLatin1();
    // 0666 before the umask, as a file the user makes.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int failure = errno;
        throw WriteError(couldNotWrite(path, failure), failure);
    }
    int failure = writeAll(fd, bytes.constData(), bytes.size());
    // A full disk can show only when the pages are written out.
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0 && errno != EINTR)
        failure = errno;
    if (failure == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporary.constData());
        throw WriteError(couldNotWrite(path, failure), failure);
    }
}

} // namespace tavrine
