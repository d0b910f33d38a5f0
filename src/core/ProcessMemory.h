#pragma once

#include <chrono>
#include <cstddef>

namespace tavrine {

// How the process's allocator holds memory, and when what is freed goes back to the system. The
// application and the benchmarks that measure its memory call the same functions.
struct ProcessMemory {
    // Blocks of this size and more are mapped on their own and unmapped when freed. glibc would
    // otherwise raise the limit to the largest block freed so far (up to 32 MB), after which the texts
    // of a long note, read by a search, stay in the heap as free pages for good.
    static constexpr std::size_t ownMappingFrom = 256 * 1024;
    // Every thread that allocates gets an arena of its own, up to this many (more than the process has
    // threads): threads that share an arena wait for each other's lock, and a thread holding it for
    // long (the heap walk of releaseFreed(), or one the scheduler set aside on a busy machine) held
    // the interface thread and the hot key's thread for seconds. What each arena keeps free goes back
    // to the system with releaseFreed(), which walks them all.
    static int arenaLimit();

    // Sets the two limits above, and has small blocks merged as they are freed (no "fast bins", whose
    // merging all at once falls on whichever thread next asks for a large block). Call first in
    // main(), before any thread starts.
    static void configure();
    // Gives the pages freed since to the system. Walks every arena, each under its lock: never on the
    // UI thread.
    static void releaseFreed();

    // Sorts what other threads gave back to the calling thread's arena, for about `budget` at most, and
    // gives whether none is left. glibc keeps a block freed beside blocks in use apart, unsorted, in the
    // arena it came from; the next request of that arena's thread that finds no block of its size sorts
    // them all, a hundred thousand in tens of milliseconds: a long note's layout, made on the
    // interface's thread and freed on a thread of its own, landed in a paint. Called a slice at a time
    // on the interface's thread while such blocks come back.
    static bool settleFreed(std::chrono::nanoseconds budget);
};

} // namespace tavrine
