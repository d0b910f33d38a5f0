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

void ProcessMemory::releaseFreed() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

} // namespace tavrine
