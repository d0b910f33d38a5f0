#include "core/ProcessMemory.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tavrine {

void ProcessMemory::configure() {
#ifdef __GLIBC__
    // A limit set here is kept: the allocator no longer moves it.
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(ownMappingFrom));
    ::mallopt(M_ARENA_MAX, mostArenas);
#endif
}

void ProcessMemory::releaseFreed() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

} // namespace tavrine
