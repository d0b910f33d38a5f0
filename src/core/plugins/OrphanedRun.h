#pragma once

// Ending what a plugin run started when its guard has died. While it lives, the guard
// (tavrine-run-guard) is the reaper of every process of its run; once it has gone (killed outright,
// as the OOM killer does, or crashed), its children come to the nearest child subreaper above it:
// this program, while it holds a ChildSubreaper. endOrphanedRun then finds the run's processes among
// them and ends them.
//
// This is the way of a guard that runs alone, where the system allows no namespace for the run
// (RunNamespace.h); in one, the kernel ends the run with its guard. A process counts as the run's
// when it is:
//   - in the command's session while the command's exit has not been reported (its process id cannot
//     have been reused then: the command is this program's child, or the guard's unreaped one);
//   - a child of a guard that has not answered and is still there, stopped (this program's unreaped
//     child: its process id cannot have been reused);
//   - a child of this program whose environment names the run (TAVRINE_RUN_ID);
//   - in the session of a process already found, or a child of one: each is stopped once found, so
//     that it can neither start more nor be reaped, and its session and process id stay its own.
// Every signal goes through a pidfd that is taken before the process is checked again, so that a
// process id reused meanwhile is never signalled. Nothing else is touched: another child of this
// program, or what one left behind, carries none of these marks. A process of the run that left the
// command's session and cleared its environment before its guard died cannot be told apart, and is
// not found.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tavrine::guard {

// Makes this program the child subreaper while any instance lives, so that what a dying guard leaves
// comes here rather than to init. Only while plugin processes may be around: an orphan of another
// child of this program that comes here meanwhile is left alone, and stays as a zombie once it ends.
class ChildSubreaper {
public:
    ChildSubreaper();
    ~ChildSubreaper();
    ChildSubreaper(ChildSubreaper&& other) noexcept;
    ChildSubreaper& operator=(ChildSubreaper&& other) noexcept;
    ChildSubreaper(const ChildSubreaper&) = delete;
    ChildSubreaper& operator=(const ChildSubreaper&) = delete;

private:
    void release();
    bool held_ = true;
};

// A run whose guard has died.
struct OrphanedRun {
    std::string runID;  // the run's TAVRINE_RUN_ID
    pid_t command = -1; // the command, while its exit has not been reported; else -1
    pid_t guard = -1;   // the guard, while it has not been reaped; else -1
};

// One process of the run, ended but not yet reaped: its pidfd, which this side closes once done.
struct OrphanedProcess {
    pid_t pid = -1;
    int pidfd = -1;
};

struct OrphanedRunEnd {
    // How many processes of the run were found and killed.
    int ended = 0;
    // The command's wait status, when this program reaped it.
    std::optional<int> commandStatus;
    // Processes that had not ended within the grace (one in uninterruptible sleep): reapOrphan them later.
    std::vector<OrphanedProcess> unreaped;
};

// Finds the run's processes and stops each, so that none can start more or leave; for a guard that
// does not answer, before it is killed. endOrphanedRun ends them.
std::vector<OrphanedProcess> holdOrphanedRun(const OrphanedRun& run);

// Kills every process of the run that can be found, and those `held`, and reaps those that come to
// this program, waiting up to `grace` for them.
OrphanedRunEnd endOrphanedRun(const OrphanedRun& run, std::chrono::milliseconds grace,
                              std::vector<OrphanedProcess> held = {});

// Reaps the process if it has ended and come to this program; whether it is done with (reaped, or
// reaped by another). Closes its pidfd when it is.
bool reapOrphan(OrphanedProcess& process, std::optional<int>* waitStatus = nullptr);

} // namespace tavrine::guard
