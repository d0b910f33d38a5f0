#pragma once

// Reading package folders through descriptors, never following a symbolic link: shared by the
// validator's walk and the registry's copy.

#include <QByteArray>

#include <optional>
#include <vector>

namespace tavrine::package {

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : fd_(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_;
};

// The names in the folder `dirfd`, without "." and "..", in byte order; none (errno set) when the
// folder cannot be listed.
std::optional<std::vector<QByteArray>> folderNames(int dirfd);

// Opens the folder `name` inside `dirfd` (or the path, when dirfd is AT_FDCWD), refusing a link.
int openFolder(int dirfd, const QByteArray& name);
// Opens a file inside `dirfd` for reading without following a link and without waiting on a FIFO;
// the caller checks that it is a regular file.
int openFileForReading(int dirfd, const QByteArray& name);

} // namespace tavrine::package
