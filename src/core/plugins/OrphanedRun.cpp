#include "core/plugins/OrphanedRun.h"

#include "run-guard/ProcessStat.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tavrine::guard {
namespace {

using namespace std::chrono_literals;

std::mutex subreaperMutex;
int subreaperHolds = 0;
// This program was a child subreaper before the first hold, and stays one.
bool subreaperBefore = false;

// Rounds of looking for more of the run's processes: each finds those started before the ones found
// last were stopped, so that a few are enough; the bound is for a run that forks without end.
constexpr int findRounds = 64;

bool readFacts(pid_t pid, ProcessStat& facts) {
    char folder[32];
    std::snprintf(folder, sizeof folder, "/proc/%d", static_cast<int>(pid));
    return readProcessStat(AT_FDCWD, folder, facts);
}

// Whether one of the process's environment variables is exactly `variable` ("NAME=value").
bool environmentHolds(pid_t pid, const std::string& variable) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/environ", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string text;
    char buffer[16384];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    // Each variable ends with a NUL.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, variable) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

template <typename Visit> void forEachProcess(Visit visit) {
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid > 0 && *end == '\0')
            visit(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
}

// Through the system calls: the C library's declarations of these lack C linkage in C++.
int openPidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int signalPidfd(int pidfd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

int waitStatusOf(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED)
        return (info.si_status & 0xff) << 8;
    return (info.si_status & 0x7f) | (info.si_code == CLD_DUMPED ? 0x80 : 0);
}

} // namespace

ChildSubreaper::ChildSubreaper() {
    const std::lock_guard lock(subreaperMutex);
    if (subreaperHolds++ > 0)
        return;
    int current = 0;
    subreaperBefore = ::prctl(PR_GET_CHILD_SUBREAPER, &current) == 0 && current != 0;
    if (!subreaperBefore)
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

ChildSubreaper::~ChildSubreaper() {
    release();
}

ChildSubreaper::ChildSubreaper(ChildSubreaper&& other) noexcept
    : held_(std::exchange(other.held_, false)) {}

ChildSubreaper& ChildSubreaper::operator=(ChildSubreaper&& other) noexcept {
    if (this != &other) {
        release();
        held_ = std::exchange(other.held_, false);
    }
    return *this;
}

void ChildSubreaper::release() {
    if (!std::exchange(held_, false))
        return;
    const std::lock_guard lock(subreaperMutex);
    if (--subreaperHolds == 0 && !subreaperBefore)
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

namespace {

// Finds the run's processes, adding to `found`, and stops each found.
void holdRun(const OrphanedRun& run, std::vector<OrphanedProcess>& found) {
    const pid_t self = ::getpid();
    const std::string variable = "TAVRINE_RUN_ID=" + run.runID;
    // A run's processes are in sessions of their own: never this program's, whatever else holds.
    const pid_t ownSession = ::getsid(0);
    std::set<pid_t> sessions;
    const auto addSession = [&](pid_t session) {
        if (session > 1 && session != ownSession)
            sessions.insert(session);
    };
    addSession(run.command);
    std::set<pid_t> foundPids;
    for (const OrphanedProcess& process : found) {
        foundPids.insert(process.pid);
        addSession(::getsid(process.pid));
    }
    const auto belongs = [&](pid_t pid, const ProcessStat& facts) {
        return sessions.count(facts.session) > 0 || foundPids.count(facts.parent) > 0 ||
               (run.guard > 0 && facts.parent == run.guard) ||
               (facts.parent == self && !run.runID.empty() && environmentHolds(pid, variable));
    };
    for (int round = 0; round < findRounds; ++round) {
        bool added = false;
        forEachProcess([&](pid_t pid) {
            ProcessStat facts;
            if (pid == self || pid == run.guard || foundPids.count(pid) > 0 || !readFacts(pid, facts) ||
                !belongs(pid, facts))
                return;
            const int pidfd = openPidfd(pid);
            if (pidfd < 0)
                return;
            // Read again with the process held: the facts are now of the process the pidfd names, or
            // that one has ended, and a signal to it does nothing.
            if (!readFacts(pid, facts) || !belongs(pid, facts)) {
                ::close(pidfd);
                return;
            }
            const bool zombie = facts.state == 'Z' || facts.state == 'X';
            if (!zombie)
                signalPidfd(pidfd, SIGSTOP);
            // A stopped process, or a zombie only this program may reap, keeps its session's id in use.
            if (!zombie || facts.parent == self)
                addSession(facts.session);
            found.push_back({pid, pidfd});
            foundPids.insert(pid);
            added = true;
        });
        if (!added)
            break;
    }
}

} // namespace

std::vector<OrphanedProcess> holdOrphanedRun(const OrphanedRun& run) {
    std::vector<OrphanedProcess> held;
    holdRun(run, held);
    return held;
}

OrphanedRunEnd endOrphanedRun(const OrphanedRun& run, std::chrono::milliseconds grace,
                              std::vector<OrphanedProcess> held) {
    std::vector<OrphanedProcess> found = std::move(held);
    holdRun(run, found);
    for (const OrphanedProcess& process : found)
        signalPidfd(process.pidfd, SIGKILL);

    // Each comes here once its parent, killed too, has gone.
    OrphanedRunEnd end;
    end.ended = static_cast<int>(found.size());
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (!found.empty()) {
        std::vector<OrphanedProcess> left;
        for (OrphanedProcess& process : found) {
            std::optional<int> status;
            if (!reapOrphan(process, &status))
                left.push_back(process);
            else if (process.pid == run.command && status)
                end.commandStatus = status;
        }
        found.swap(left);
        if (found.empty() || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(1ms);
    }
    end.unreaped = std::move(found);
    return end;
}

bool reapOrphan(OrphanedProcess& process, std::optional<int>* waitStatus) {
    siginfo_t info{};
    if (::waitid(P_PIDFD, static_cast<id_t>(process.pidfd), &info, WEXITED | WNOHANG) == 0) {
        if (info.si_pid == 0)
            return false;
        if (waitStatus)
            *waitStatus = waitStatusOf(info);
    } else if (errno != ECHILD || signalPidfd(process.pidfd, 0) == 0) {
        // Not this program's child yet: its parent is still ending.
        return false;
    }
    ::close(process.pidfd);
    process.pidfd = -1;
    return true;
}

} // namespace tavrine::guard
