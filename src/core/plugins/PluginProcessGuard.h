#pragma once

// The guard of one plugin run: a small process between the application and the command.
//
// The application forks it; it makes itself the reaper of every process the command starts (so a
// descendant that leaves the command's process group or session is still found), starts the command
// in a session of its own, reports the command's start and exit, and ends the run's processes when
// told to. It reads its orders from a pipe whose writing end only the application holds: when the
// application ends in any way, killed included, the pipe reads end of file and the guard kills every
// process of the run. So no run outlives the application that started it. After a command that exits
// by itself the guard stays while what the command left running lives, leaves it alone, and exits
// with the last of it.
//
// The guard is a fork of a multi-threaded program that never calls exec: between the fork and its
// exit it uses system calls only, no allocation and no lock.

#include <cstdint>
#include <sys/types.h>

namespace tavrine::guard {

// Orders, one byte each on the control pipe. End of file ends the run like `kill`.
inline constexpr char terminateOrder = 'T'; // SIGTERM to every process of the run
inline constexpr char killOrder = 'K';      // SIGKILL to every process of the run, until none is left

// Reports, on the report pipe: a kind and a value.
enum class ReportKind : std::int32_t {
    started = 1,     // value: the command's process id
    startFailed = 2, // value: errno of the failed fork or exec
    exited = 3,      // value: the command's wait status
};
struct Report {
    ReportKind kind;
    std::int32_t value;
};

// What the guard needs, all prepared before the fork: nothing is allocated after it.
struct Plan {
    const char* program;
    char* const* arguments;   // with the program's name first, ended by null
    char* const* environment; // ended by null
    const char* folder;       // the command's working folder
    int input;                // the command's standard input, output and error
    int output;
    int error;
    int control; // reading end of the control pipe
    int report;  // writing end of the report pipe
};

// Forks the guard; its process id, or -1 with errno set. The caller closes its copies of the plan's
// descriptors afterwards.
pid_t start(const Plan& plan);

} // namespace tavrine::guard
