#include "core/ProcessMemory.h"

#include "support/MainArena.h"

#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace tavrine;
using tavrine::testing::unsortedInMainArena;

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// Bytes the allocator holds in blocks mapped on their own, which go back to the system when freed.
std::size_t mappedBytes() {
    return ::mallinfo2().hblkhd;
}

// Allocates and touches `size` bytes, and gives whether they were mapped on their own.
bool mappedOnItsOwn(std::size_t size) {
    const std::size_t before = mappedBytes();
    char* block = static_cast<char*>(std::malloc(size));
    std::memset(block, 1, size);
    asm volatile("" : : "r"(block) : "memory"); // kept: the compiler may not drop the block
    const bool mapped = mappedBytes() >= before + size;
    std::free(block);
    return mapped;
}

// The arenas the allocator has made so far.
int arenas() {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* stream = ::open_memstream(&text, &size);
    ::malloc_info(0, stream);
    std::fclose(stream);
    int count = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at)
        ++count;
    std::free(text);
    return count;
}

// Expects `sound` to hold in a process of its own, as the application configures its allocator before
// anything is allocated.
template <typename Check> void expectSoundInAChild(Check sound) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(sound() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
#endif

} // namespace

// A search or an import that once read a text of megabytes must not move the limit above which blocks
// are returned when freed: later blocks of that size would then stay in the heap as free pages. Checked
// in a process of its own, as the application configures its allocator before anything is allocated.
TEST(ProcessMemoryTest, LargeBlocksGoBackToTheSystemWhateverWasFreedBefore) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer brings an allocator of its own, which these limits do not reach.
    GTEST_SKIP() << "glibc's allocator only";
#else
    expectSoundInAChild([] {
        ProcessMemory::configure();
        bool sound = true;
        for (const std::size_t size :
             {std::size_t(8) << 20, std::size_t(1) << 20, ProcessMemory::ownMappingFrom})
            sound = sound && mappedOnItsOwn(size);
        // Under the limit, a block comes from the heap: small blocks stay quick.
        sound = sound && !mappedOnItsOwn(ProcessMemory::ownMappingFrom / 2);
        return sound;
    });
#endif
}

// Small blocks freed in their hundreds of thousands (a long note's layout, freed on its own thread)
// are merged as they are freed, not left for the next large request to merge all at once on whichever
// thread makes it (the interface's, in its next paint).
TEST(ProcessMemoryTest, SmallBlocksFreedAreNotLeftToMergeLater) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "glibc's allocator only";
#else
    expectSoundInAChild([] {
        ProcessMemory::configure();
        constexpr int count = 100000;
        auto** blocks = static_cast<char**>(std::malloc(count * sizeof(char*)));
        for (int i = 0; i < count; ++i)
            blocks[i] = static_cast<char*>(std::malloc(16 + i % 6 * 16));
        // Every other one, so that they are not merged with each other only.
        for (int i = 0; i < count; i += 2)
            std::free(blocks[i]);
        const bool sound = ::mallinfo2().fsmblks == 0;
        return sound;
    });
#endif
}

// Threads that allocate at the same time each get an arena of their own, none the interface thread's: a
// thread holding its arena's lock for long (the heap walk that gives freed pages back, a thread the
// scheduler set aside on a loaded machine) then holds up no other, the interface thread above all.
TEST(ProcessMemoryTest, ThreadsAllocatingTogetherShareNoArena) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "glibc's allocator only";
#else
    expectSoundInAChild([] {
        ProcessMemory::configure();
        constexpr int threads = 24;
        std::barrier allAllocated(threads + 1);
        std::vector<std::thread> workers;
        for (int i = 0; i < threads; ++i) {
            workers.emplace_back([&] {
                void* block = std::malloc(64);
                asm volatile("" : : "r"(block) : "memory");
                allAllocated.arrive_and_wait();
                allAllocated.arrive_and_wait();
                std::free(block);
            });
        }
        allAllocated.arrive_and_wait();
        const bool sound = arenas() == threads + 1;
        allAllocated.arrive_and_wait();
        for (std::thread& worker : workers)
            worker.join();
        return sound;
    });
#endif
}

// Blocks the interface thread allocated beside blocks it keeps (a long note's layout), freed on another
// thread, stay apart and unsorted in its arena; settling sorts them a slice at a time, so that none is
// left for the next request that finds no block of its size, which would sort them all at once.
TEST(ProcessMemoryTest, BlocksGivenBackByAnotherThreadAreSortedASliceAtATime) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "glibc's allocator only";
#else
    expectSoundInAChild([] {
        ProcessMemory::configure();
        constexpr int count = 200000;
        std::vector<char*> kept(count), given(count);
        for (int i = 0; i < count; ++i) {
            kept[i] = static_cast<char*>(std::malloc(40));
            given[i] = static_cast<char*>(std::malloc(40 + i % 4 * 16));
        }
        std::thread([&given] {
            for (char* block : given)
                std::free(block);
        }).join();
        const long before = unsortedInMainArena();
        // A slice with no time takes one step: it sorts some, and leaves the rest for the next.
        ProcessMemory::settleFreed(std::chrono::nanoseconds(0));
        const long afterOneStep = unsortedInMainArena();
        int slices = 1;
        while (!ProcessMemory::settleFreed(std::chrono::milliseconds(1)) && slices < 10000)
            ++slices;
        const long after = unsortedInMainArena();
        for (char* block : kept)
            std::free(block);
        std::fprintf(stderr, "unsorted before %ld, after a step %ld, after %d slices %ld\n", before,
                     afterOneStep, slices, after);
        return before > count / 2 && afterOneStep < before && afterOneStep > before / 2 &&
               after < before / 20;
    });
#endif
}
