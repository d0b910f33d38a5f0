#include "core/ProcessMemory.h"

#include <algorithm>
#include <cstdlib> // defines __GLIBC__ where it applies
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tavrine {

int ProcessMemory::arenaLimit() {
    // The pools have a thread or two per processor; the rest of the program a dozen or so.
    return std::max(64, 8 * static_cast<int>(std::thread::hardware_concurrency()));
}

void ProcessMemory::configure() {
#ifdef __GLIBC__
    // A limit set here is kept: the allocator no longer moves it.
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(ownMappingFrom));
    ::mallopt(M_ARENA_MAX, arenaLimit());
    // Small blocks are merged with their free neighbours as they are freed, not kept apart until the
    // next large request merges them all at once: a long note's layout, freed on a thread of its own,
    // left the interface's thread a hundred thousand of them to merge in its next paint (80 ms).
    ::mallopt(M_MXFAST, 0);
#endif
}

bool ProcessMemory::settleFreed(std::chrono::nanoseconds budget) {
#ifdef __GLIBC__
    using Clock = std::chrono::steady_clock;
    // A request no small block fits: the allocator sorts the blocks given back (ten thousand at most per
    // request) before it looks for one, then the block is freed again at once.
    constexpr std::size_t probe = 32 * 1024;
    // A request that found next to nothing to sort.
    constexpr auto nothingLeft = std::chrono::microseconds(20);
    const Clock::time_point start = Clock::now();
    for (Clock::time_point before = start;;) {
        void* block = std::malloc(probe);
        asm volatile("" : : "r"(block) : "memory"); // the pair may not be left out
        std::free(block);
        const Clock::time_point after = Clock::now();
        if (after - before < nothingLeft)
            return true;
        if (after - start >= budget)
            return false;
        before = after;
    }
#else
    (void)budget;
    return true;
#endif
}

void ProcessMemory::releaseFreed() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

} // namespace tavrine
