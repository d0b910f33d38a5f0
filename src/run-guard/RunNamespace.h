#pragma once

// The PID namespace of one plugin run, for tavrine-run-guard. The guard starts the run's first
// process, its init, in a PID namespace of its own. Every process the run starts is in it, whatever
// it does (a session of its own, a double fork, an empty environment), and none can leave it; when
// the init ends, however it ends, the kernel kills every process left in the namespace. The init dies
// with the guard that started it (PR_SET_PDEATHSIG), so ending the guard ends the run.
//
// Root makes the namespace as it is; anyone else through a user namespace of its own that maps the
// user's and the group's ids to themselves (the process runs as the same user, but set-user-ID
// programs such as sudo cannot raise it). The run gets a /proc of its own, so that the process ids it
// sees are those of its namespace: it sees and signals its own processes only.
//
// libc only, no allocation.

#include "RunGuardProtocol.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <linux/sched.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrine::guard {

namespace detail {

inline bool writeWhole(const char* path, const char* text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::size_t length = std::strlen(text);
    const bool written = ::write(fd, text, length) == static_cast<ssize_t>(length);
    return ::close(fd) == 0 && written;
}

// "<id> <id> 1": the id maps to itself.
inline bool mapToItself(const char* path, unsigned id) {
    char line[48];
    std::snprintf(line, sizeof line, "%u %u 1\n", id, id);
    return writeWhole(path, line);
}

// In the new init: the user namespace's ids, then a mount namespace whose /proc shows the new PID
// namespace. Mounts made outside later still show inside (slave), and this one does not leave it.
inline bool prepareInit(bool ownUsers, uid_t user, gid_t group) {
    if (ownUsers && (!writeWhole("/proc/self/setgroups", "deny") ||
                     !mapToItself("/proc/self/uid_map", user) || !mapToItself("/proc/self/gid_map", group)))
        return false;
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) == 0 &&
           ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0;
}

} // namespace detail

// Starts the run's init in a PID namespace of its own. In the init, returns 0; in the guard, the
// init's process id, or -1 when no namespace could be made here (the guard then guards the run by
// itself). SIGPIPE must be ignored.
inline pid_t startInit() {
    const uid_t user = ::getuid();
    const gid_t group = ::getgid();
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return -1;
    pid_t init = -1;
    bool ownUsers = false;
    for (const bool users : {false, true}) {
        clone_args arguments{};
        arguments.flags = CLONE_NEWPID | (users ? CLONE_NEWUSER : 0);
        arguments.exit_signal = SIGCHLD;
        init = static_cast<pid_t>(::syscall(SYS_clone3, &arguments, sizeof arguments));
        ownUsers = users;
        if (init >= 0)
            break;
    }
    if (init == 0) {
        ::close(ready[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const char answer = detail::prepareInit(ownUsers, user, group) ? 'R' : 'F';
        // A guard that ended before PR_SET_PDEATHSIG took hold has closed its end: the write fails.
        if (::write(ready[1], &answer, 1) != 1 || answer != 'R')
            ::_exit(0);
        ::close(ready[1]);
        return 0;
    }
    ::close(ready[1]);
    char answer = 0;
    ssize_t got = 0;
    if (init > 0)
        while ((got = ::read(ready[0], &answer, 1)) < 0 && errno == EINTR) {
        }
    ::close(ready[0]);
    if (init > 0 && (got != 1 || answer != 'R')) {
        while (::waitpid(init, nullptr, 0) < 0 && errno == EINTR) {
        }
        init = -1;
    }
    return init;
}

// The guard once its init runs: it holds nothing of the run, dies with the thread that started it,
// and ends as the init ended, once the kernel has ended every process of the namespace.
[[noreturn]] inline void followInit(pid_t init) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (int fd = 0; fd < descriptorCount; ++fd)
        ::close(fd);
    int status = 0;
    while (::waitpid(init, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        ::sigaction(signal, &standard, nullptr);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::kill(::getpid(), signal);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

} // namespace tavrine::guard
