#pragma once

namespace tavrine {

// When memory freed in the process's allocator goes back to the system. The application and the
// benchmarks that measure its memory call the same function.
struct ProcessMemory {
    // Gives the pages freed since to the system. Walks the whole heap: never on the UI thread.
    static void releaseFreed();
};

} // namespace tavrine
