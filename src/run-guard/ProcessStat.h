#pragma once

// A process's state, parent, group and session from /proc/<pid>/stat, for the application and the
// run guard alike: libc only, no allocation.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace tavrine::guard {

struct ProcessStat {
    char state = 0;
    pid_t parent = 0;
    pid_t group = 0;
    pid_t session = 0;
};

// "pid (comm) S ppid pgrp session ...": the command name may hold anything, so the fields are read
// after its last ')'.
inline bool parseProcessStat(char* text, ProcessStat& stat) {
    const char* end = std::strrchr(text, ')');
    if (!end || end[1] != ' ' || !end[2] || end[3] != ' ')
        return false;
    stat.state = end[2];
    char* next = nullptr;
    const long parent = std::strtol(end + 4, &next, 10);
    const long group = std::strtol(next, &next, 10);
    const long session = std::strtol(next, &next, 10);
    stat.parent = static_cast<pid_t>(parent);
    stat.group = static_cast<pid_t>(group);
    stat.session = static_cast<pid_t>(session);
    return true;
}

// `proc` is an open /proc (or AT_FDCWD with a full path); `pid` the process's name in it.
inline bool readProcessStat(int proc, const char* pid, ProcessStat& stat) {
    char path[48];
    const std::size_t length = std::strlen(pid);
    if (length > sizeof path - sizeof "/stat")
        return false;
    std::memcpy(path, pid, length);
    std::memcpy(path + length, "/stat", sizeof "/stat");
    const int fd = ::openat(proc, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[512];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return false;
    text[got] = '\0';
    return parseProcessStat(text, stat);
}

} // namespace tavrine::guard
