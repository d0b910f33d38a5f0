/*
 * Lists a folder and opens its entries relative to a descriptor the caller already holds, leaving
 * the reason for a failure in errno.
 */
#include "core/plugins/PackageFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace tavrine::package {

Descriptor::~Descriptor() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<std::vector<QByteArray>> folderNames(int dirfd) {
    // Opens the folder a second time, because closedir closes the descriptor it was given: the
    // caller's dirfd stays open, and its read position is untouched.
    const int listed = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return std::nullopt;
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        const int error = errno;
        ::close(listed);
        errno = error;
        return std::nullopt;
    }
    std::vector<QByteArray> names;
    // readdir returns null both at the end and on an error. Only errno, cleared before each call,
    // tells the two apart.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
        errno = 0;
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        errno = readError;
        return std::nullopt;
    }
    std::sort(names.begin(), names.end());
    return names;
}

int openFolder(int dirfd, const QByteArray& name) {
    return ::openat(dirfd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int openFileForReading(int dirfd, const QByteArray& name) {
    return ::openat(dirfd, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace tavrine::package
