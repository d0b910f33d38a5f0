#pragma once

// How the application and the guard of one plugin run (tavrine-run-guard) talk. The guard is started
// as
//
//     tavrine-run-guard [--alone] <folder> <program> [<argument>...]
//
// with the command's environment as its own and these descriptors, and no other: it runs <program>
// in <folder> with <program> as its first argument, the arguments after it, and that environment.
// It puts the run in a PID namespace of its own (RunNamespace.h) where the system allows one, and
// says so; with --alone, or where none can be made, it finds the run's processes by their parents.
// Standard C++ and libc only: the guard program includes this too.

#include <cstdint>

namespace tavrine::guard {

// The program's file name; it is installed beside tavrine.
inline constexpr char programName[] = "tavrine-run-guard";
// The option that keeps the run out of a namespace of its own.
inline constexpr char aloneOption[] = "--alone";

// The guard's descriptors: the command's three streams where the command takes them, then the two
// pipes to the application.
inline constexpr int commandInput = 0;
inline constexpr int commandOutput = 1;
inline constexpr int commandError = 2;
inline constexpr int controlFd = 3; // reading end of the control pipe
inline constexpr int reportFd = 4;  // writing end of the report pipe
inline constexpr int descriptorCount = 5;

// Orders, one byte each on the control pipe. End of file ends the run like `kill`.
inline constexpr char terminateOrder = 'T'; // SIGTERM to every process of the run
inline constexpr char killOrder = 'K';      // SIGKILL to every process of the run, until none is left

// Reports, on the report pipe: a kind and a value.
enum class ReportKind : std::int32_t {
    started = 1,     // value: the command's process id
    startFailed = 2, // value: errno of the failed fork or exec
    exited = 3,      // value: the command's wait status
    ended = 4,       // value: the signal that ends the guard, which ends the run first
    contained = 5,   // the run is in a PID namespace of its own, before `started`; value: 0
};
struct Report {
    ReportKind kind;
    std::int32_t value;
};

} // namespace tavrine::guard
