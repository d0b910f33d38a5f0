#pragma once

// What glibc's allocator holds in its main arena (the first thread's: the interface thread's).

#ifdef __GLIBC__
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace tavrine::testing {

// The blocks freed into the main arena and not yet sorted, read on a thread of its own so that reading
// allocates nothing there.
inline long unsortedInMainArena() {
    long count = 0;
    std::thread([&count] {
        char* text = nullptr;
        std::size_t size = 0;
        FILE* stream = ::open_memstream(&text, &size);
        ::malloc_info(0, stream);
        std::fclose(stream);
        const char* main = std::strstr(text, "<heap nr=\"0\">");
        const char* next = main ? std::strstr(main, "<heap nr=\"1\">") : nullptr;
        const char* unsorted = main ? std::strstr(main, "<unsorted ") : nullptr;
        if (unsorted && (!next || unsorted < next))
            count = std::atol(std::strstr(unsorted, "count=\"") + 7);
        std::free(text);
    }).join();
    return count;
}

} // namespace tavrine::testing
#endif
