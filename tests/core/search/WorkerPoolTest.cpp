/*
 * Runs numbered ranges of work through a pool and counts what each item and each worker saw.
 * Atomic counters shared with the chunks show that an item is handled once and that two chunks
 * under way at the same time do not share a worker number. The tests cover a pool with and without
 * helpers, a chunk that throws, and several callers on one pool.
 */
#include "core/search/private/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tavrine {
namespace {

TEST(WorkerPoolTest, EveryChunkRunsOnceOnWorkersOfTheirOwn) {
    for (const int helpers : {0, 3}) {
        // Without helpers the work must still be done in full, so the same checks run for 0 and 3.
        WorkerPool pool(helpers);
        std::vector<std::atomic<int>> runs(1000);
        std::vector<std::atomic<int>> busy(static_cast<std::size_t>(pool.workers()));
        std::atomic<bool> shared{false};
        // With chunks of 7, 1000 items leave a remainder: 142 chunks cover 994 and the last one
        // has 6. An end beyond the range would write past the counters.
        pool.forChunks(runs.size(), 7, [&](std::size_t begin, std::size_t end, int worker) {
            // The value before the addition is 0 when the worker number is free. Anything else
            // means that another chunk is running under the same number.
            if (busy[static_cast<std::size_t>(worker)].fetch_add(1) != 0)
                shared = true;
            for (std::size_t i = begin; i < end; ++i)
                runs[i].fetch_add(1);
            busy[static_cast<std::size_t>(worker)].fetch_sub(1);
        });
        for (const std::atomic<int>& count : runs)
            ASSERT_EQ(count.load(), 1);
        EXPECT_FALSE(shared);
    }
}

// A failing chunk must neither end the process nor leave a helper running the caller's work after
// the call has returned.
TEST(WorkerPoolTest, AChunkThatThrowsReachesTheCallerOnceNoneIsUnderWay) {
    for (const int helpers : {0, 3}) {
        WorkerPool pool(helpers);
        std::atomic<bool> returned{false};
        std::atomic<bool> ranAfterReturn{false};
        const auto work = [&](std::size_t begin, std::size_t, int) {
            if (returned)
                ranAfterReturn = true;
            if (begin == 40)
                throw std::runtime_error("chunk 40 failed");
            // The pause keeps other chunks under way while chunk 40 throws. The flag is read on
            // both sides of it, so a chunk that started before the return and ended after it is
            // caught too.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (returned)
                ranAfterReturn = true;
        };
        EXPECT_THROW(pool.forChunks(400, 1, work), std::runtime_error);
        returned = true;
        // Leaves a straggling helper time to show itself before the flag is read.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(ranAfterReturn);

        // The pool goes on working.
        std::atomic<std::size_t> covered{0};
        // 100 items in chunks of 3 end with a chunk of one, and the lengths must still add up to
        // 100.
        pool.forChunks(100, 3, [&](std::size_t begin, std::size_t end, int) { covered += end - begin; });
        EXPECT_EQ(covered.load(), 100u);
    }
}

// Several threads split work on one pool at once, many times in a row, as searches and the index
// build may: helpers still looking for work after one call must serve the right call's chunks.
TEST(WorkerPoolTest, CallersAtOnceEachGetEveryChunkOnceOnWorkersOfTheirOwn) {
    WorkerPool pool(3);
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int caller = 0; caller < 4; ++caller)
        callers.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                // The counters belong to one round of one caller, so a chunk handed to the wrong
                // call shows as an item counted 0 or 2 times.
                std::vector<std::atomic<int>> runs(64);
                std::vector<std::atomic<int>> busy(static_cast<std::size_t>(pool.workers()));
                // Chunk sizes run from 1 to 5, so the 64 items make between 64 and 13 chunks and
                // successive calls differ in shape.
                pool.forChunks(runs.size(), 1 + round % 5,
                               [&](std::size_t begin, std::size_t end, int worker) {
                                   if (busy[static_cast<std::size_t>(worker)].fetch_add(1) != 0)
                                       ++failures;
                                   for (std::size_t i = begin; i < end; ++i)
                                       runs[i].fetch_add(1);
                                   busy[static_cast<std::size_t>(worker)].fetch_sub(1);
                               });
                for (const std::atomic<int>& count : runs)
                    if (count.load() != 1)
                        ++failures;
            }
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
} // namespace tavrine
