#include "core/ProcessMemory.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tavrine {

void ProcessMemory::releaseFreed() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

} // namespace tavrine
