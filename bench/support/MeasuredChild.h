#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

namespace tavrine::bench {

// A field of /proc/self/status in kilobytes ("VmHWM:" for the peak resident memory), 0 when unreadable.
long statusKilobytes(const char* field);

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `work` in a child process of its own, so that its memory and its CPUs are its own, and
// returns what it reported: a plain record passed back through a pipe. `prepare` runs in the child
// first (to pin it to a CPU, say). Exits the program, naming `program`, when the child fails.
template <typename Report>
Report inChild(const char* program, const std::function<Report()>& work,
               const std::function<void()>& prepare = {}) {
    static_assert(std::is_trivially_copyable_v<Report>);
    int fds[2];
    if (::pipe(fds) != 0)
        std::exit(1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (prepare)
            prepare();
        const Report report = work();
        const ssize_t written = ::write(fds[1], &report, sizeof report);
        ::_exit(written == sizeof report ? 0 : 1);
    }
    ::close(fds[1]);
    Report report{};
    const ssize_t got = ::read(fds[0], &report, sizeof report);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (got != sizeof report || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: a measured pass failed\n", program);
        std::exit(1);
    }
    return report;
}

} // namespace tavrine::bench
