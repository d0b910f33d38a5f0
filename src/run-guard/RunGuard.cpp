// tavrine-run-guard: the guard of one plugin run, a small process between the application and the
// command (RunGuardProtocol.h says how it is started and what it reads and writes).
//
// It puts the run in a PID namespace of its own where the system allows (RunNamespace.h): it starts
// there the run's init, which does what follows, and ends as the init ends; the kernel ends every
// process of the run with the init, and the init with the guard. Where no namespace can be made, the
// guard does it itself and is the child subreaper of the run, so that a descendant that leaves the
// command's process group or session is still found by its parents.
//
// The run's init (or the guard alone) is the reaper of every process the command starts, starts the
// command in a session of its own, reports the command's start and exit, and ends the run's
// processes when told to. It reads its orders from a pipe whose writing end only the application
// holds: when the application ends in any way, killed included, the pipe reads end of file and every
// process of the run is killed. After a command that exits by itself it stays while what the command
// left running lives, leaves it alone, and exits with the last of it.
//
// It is a program of its own, not a fork of the application, so that a guard that stays holds none
// of the application's memory; it uses libc alone, so it starts fast and stays small.

#include "ProcessStat.h"
#include "RunGuardProtocol.h"
#include "RunNamespace.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavrine::guard {
namespace {

// How many processes one scan of the run can hold; a larger run is signalled over several scans.
constexpr int scanCapacity = 1024;
// How long the kill keeps looking for processes of the run that are still alive, in 1 ms pauses.
constexpr int killRounds = 2000;

void send(ReportKind kind, std::int32_t value) {
    const Report report{kind, value};
    while (::write(reportFd, &report, sizeof report) < 0 && errno == EINTR) {
    }
}

void writeText(int fd, const char* text) {
    while (::write(fd, text, std::strlen(text)) < 0 && errno == EINTR) {
    }
}

// Closes the descriptors from `first` to `last`, both included.
void closeRange(int first, unsigned last) {
    if (first < 0 || static_cast<unsigned>(first) > last)
        return;
    if (::syscall(SYS_close_range, first, last, 0) == 0)
        return;
    rlimit limit{};
    const unsigned open = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                              ? static_cast<unsigned>(limit.rlim_cur)
                              : 65536U;
    for (unsigned fd = static_cast<unsigned>(first); fd <= last && fd < open; ++fd)
        ::close(static_cast<int>(fd));
}

pid_t parsePid(const char* text) {
    pid_t value = 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return 0;
        value = value * 10 + (*text - '0');
    }
    return value;
}

bool holds(const pid_t* pids, int count, pid_t pid) {
    for (int i = 0; i < count; ++i)
        if (pids[i] == pid)
            return true;
    return false;
}

// The living processes of the run: those whose parent is the guard or one of them. Every process the
// command started is among them, whichever session or group it moved to: when its parent ends it
// becomes the guard's child. Scans until a scan finds no more, or `capacity` are found.
int findRun(pid_t self, pid_t* found, int capacity) {
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return 0;
    int count = 0;
    alignas(dirent64) char entries[8192];
    for (bool added = true; added && count < capacity;) {
        added = false;
        ::lseek(proc, 0, SEEK_SET);
        long got = 0;
        while ((got = ::syscall(SYS_getdents64, proc, entries, sizeof entries)) > 0) {
            for (long offset = 0; offset < got;) {
                const auto* entry = reinterpret_cast<const dirent64*>(entries + offset);
                offset += entry->d_reclen;
                const pid_t pid = parsePid(entry->d_name);
                ProcessStat stat;
                if (pid <= 0 || holds(found, count, pid) || !readProcessStat(proc, entry->d_name, stat) ||
                    stat.state == 'Z' || stat.state == 'X' ||
                    (stat.parent != self && !holds(found, count, stat.parent)))
                    continue;
                if (count < capacity) {
                    found[count++] = pid;
                    added = true;
                }
            }
        }
    }
    ::close(proc);
    return count;
}

struct Guard {
    pid_t self = 0;
    pid_t command = 0;
    bool commandReaped = false;
    // The init of the run's own PID namespace: every other process of the namespace is the run's.
    bool contained = false;
    // A signal asked the guard itself to end.
    bool ending = false;

    // In a namespace of its own, one signal reaches every process of the run but the init. Else the
    // command's group is signalled as a whole while its leader is unreaped (the group id cannot have
    // been reused then), and every other process of the run one by one. How many were signalled
    // (zombies included in a namespace).
    int signalRun(int signal) const {
        if (contained)
            return ::kill(-1, signal) == 0 ? 1 : 0;
        if (!commandReaped)
            ::kill(-command, signal);
        pid_t found[scanCapacity];
        const int count = findRun(self, found, scanCapacity);
        for (int i = 0; i < count; ++i)
            ::kill(found[i], signal);
        return count;
    }

    // Kills until no process of the run is left, so that one forked meanwhile is killed too.
    void killRun() {
        const timespec pause{0, 1000000};
        for (int round = 0; round < killRounds && signalRun(SIGKILL) > 0; ++round) {
            if (contained && reap())
                return;
            ::nanosleep(&pause, nullptr);
        }
    }

    // Reaps what has ended; reports the command's exit. Whether the guard has no child left.
    bool reap() {
        while (true) {
            int status = 0;
            const pid_t pid = ::waitpid(-1, &status, WNOHANG);
            if (pid > 0) {
                if (pid == command) {
                    commandReaped = true;
                    send(ReportKind::exited, status);
                }
                continue;
            }
            if (pid < 0 && errno == EINTR)
                continue;
            return pid < 0 && errno == ECHILD;
        }
    }
};

[[noreturn]] void runCommand(const char* folder, char* const* arguments, pid_t guard, int failure) {
    const auto fail = [failure] {
        const int error = errno;
        while (::write(failure, &error, sizeof error) < 0 && errno == EINTR) {
        }
        ::_exit(127);
    };
    // A session and process group of its own, and death with the guard.
    ::setsid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != guard)
        ::_exit(127);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Descriptors 0-2 only, and the failure pipe, which closes on exec.
    closeRange(controlFd, static_cast<unsigned>(failure) - 1);
    closeRange(failure + 1, ~0U);
    if (::chdir(folder) != 0)
        fail();
    ::execve(arguments[0], arguments, environ);
    fail();
    ::_exit(127);
}

[[noreturn]] void runGuard(const char* folder, char* const* arguments, bool alone) {
    // Only the descriptors of the protocol: another would keep a pipe of the application open.
    closeRange(descriptorCount, ~0U);

    // Default handling of every signal, as one ignored by the starter stays ignored; SIGPIPE is
    // ignored, so that a report to an application that has gone fails quietly. A request to end the
    // guard itself ends the run first.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &standard, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);

    Guard guard;
    if (!alone) {
        const pid_t init = startInit();
        if (init > 0)
            followInit(init);
        guard.contained = init == 0;
    }
    guard.self = ::getpid();
    // A guard alone, stopped when the application ends, is woken to end its run.
    if (!guard.contained)
        ::prctl(PR_SET_PDEATHSIG, SIGCONT);
    sigset_t watched;
    sigemptyset(&watched);
    for (const int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaddset(&watched, signal);
    ::sigprocmask(SIG_SETMASK, &watched, nullptr);
    const int signalFd = ::signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);

    ::setsid();
    if (guard.contained)
        send(ReportKind::contained, 0);
    else
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);

    int failure[2];
    if (signalFd < 0 || ::pipe2(failure, O_CLOEXEC) != 0) {
        send(ReportKind::startFailed, errno);
        ::_exit(127);
    }
    // vfork: nothing of the guard is copied, and until the exec the child makes system calls only
    // (the guard has no signal handler that could run in it).
    guard.command = ::vfork();
    if (guard.command < 0) {
        send(ReportKind::startFailed, errno);
        ::_exit(127);
    }
    if (guard.command == 0)
        runCommand(folder, arguments, guard.self, failure[1]);
    ::close(failure[1]);
    int startError = 0;
    ssize_t got = 0;
    while ((got = ::read(failure[0], &startError, sizeof startError)) < 0 && errno == EINTR) {
    }
    ::close(failure[0]);
    if (got > 0) {
        ::waitpid(guard.command, nullptr, 0);
        send(ReportKind::startFailed, startError);
        ::_exit(0);
    }
    send(ReportKind::started, guard.command);
    // The command holds its streams; the guard's copies would keep them open after it ends.
    ::close(commandInput);
    ::close(commandOutput);
    ::close(commandError);

    bool ordersOpen = true;
    while (true) {
        if (guard.reap() && guard.commandReaped)
            ::_exit(0);
        pollfd watch[2] = {{ordersOpen ? controlFd : -1, POLLIN, 0}, {signalFd, POLLIN, 0}};
        if (::poll(watch, 2, -1) < 0)
            continue;
        bool endRun = false;
        if (watch[1].revents) {
            signalfd_siginfo info{};
            while (::read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                // A process of the run cannot end its init: only a sender outside has no id here.
                if (info.ssi_signo == SIGCHLD || (guard.contained && info.ssi_pid != 0))
                    continue;
                if (!guard.ending)
                    send(ReportKind::ended, static_cast<std::int32_t>(info.ssi_signo));
                guard.ending = true;
                endRun = true;
            }
        }
        if (ordersOpen && watch[0].revents) {
            char orders[16];
            const ssize_t count = ::read(controlFd, orders, sizeof orders);
            for (ssize_t i = 0; i < count; ++i) {
                if (orders[i] == terminateOrder)
                    guard.signalRun(SIGTERM);
                else if (orders[i] == killOrder)
                    guard.killRun();
            }
            // End of file: the application has ended or let the run go.
            if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) {
                ordersOpen = false;
                ::close(controlFd);
                endRun = true;
            }
        }
        if (endRun)
            guard.killRun();
    }
}

// Whether the descriptor is open.
bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) >= 0;
}

} // namespace
} // namespace tavrine::guard

int main(int argc, char** argv) {
    using namespace tavrine::guard;
    const bool alone = argc > 1 && std::strcmp(argv[1], aloneOption) == 0;
    if (argc < (alone ? 4 : 3) || !isOpen(controlFd) || !isOpen(reportFd)) {
        writeText(STDERR_FILENO,
                  "tavrine-run-guard: tavrine starts this program to run one plugin command.\n");
        return 2;
    }
    runGuard(argv[alone ? 2 : 1], argv + (alone ? 3 : 2), alone);
}
