#pragma once

// Starts the guard of one plugin run: tavrine-run-guard, a small program of its own installed beside
// tavrine (src/run-guard). The guard puts the run in a PID namespace of its own where the system
// allows, reaps and ends every process of the run, whichever group or session it moved to, reports
// the command's start and exit, and kills the run when the application ends in any way; after a
// command that exits by itself it stays while what the command left running lives. It is started
// with posix_spawn, so it shares nothing of the application but the descriptors of its plan, and a
// guard that stays holds none of the application's memory.

#include "run-guard/RunGuardProtocol.h"

#include <sys/types.h>

namespace tavrine::guard {

// What the guard is started with.
struct Plan {
    const char* guard;        // the guard program's path
    char* const* arguments;   // the command's, its program first, ended by null
    char* const* environment; // the command's, ended by null
    const char* folder;       // the command's working folder
    int input;                // the command's standard input, output and error
    int output;
    int error;
    int control; // reading end of the control pipe
    int report;  // writing end of the report pipe
    bool alone;  // without a namespace of its own for the run
};

// Starts the guard; its process id, or -1 with errno set (ENOENT when the guard program is missing).
// The guard holds the plan's descriptors as 0-4 and no other. The caller closes its copies of them
// afterwards.
pid_t start(const Plan& plan);

} // namespace tavrine::guard
