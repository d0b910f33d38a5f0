#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tavrine {

// Splits work over index ranges between the calling thread and a few threads of its own pool. The
// caller always takes part, so work finishes even while the pool is busy with another caller's, and
// it waits only for chunks under way: a helper the system starts late finds the work done.
//
// A search splits work several times in a row. A helper that has just finished a share keeps
// looking for the next one for a moment (0.3 ms) before it sleeps, so the next split finds it awake
// instead of paying for its wake-up each time.
class WorkerPool {
public:
    // `helpers` threads besides the caller; none gives plain sequential work.
    explicit WorkerPool(int helpers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // How many workers forChunks() may use: the helpers and the caller.
    int workers() const { return helpers_ + 1; }

    // Calls `work(begin, end, worker)` for consecutive chunks of at most `chunk` that cover
    // [0, count), each exactly once, and returns when all are done. `worker` is below workers() and
    // no two calls at once share one. When a chunk throws, no further chunk starts, and the first
    // exception is thrown here once none is under way.
    void forChunks(std::size_t count, std::size_t chunk,
                   const std::function<void(std::size_t begin, std::size_t end, int worker)>& work);

    // forChunks() on the pool from `inlineBelow` items on; for fewer, or without a pool, one call on the
    // calling thread as worker 0: so little work costs other threads more than it saves.
    template <typename Work>
    static void forChunksOn(WorkerPool* pool, std::size_t count, std::size_t chunk, std::size_t inlineBelow,
                            Work&& work) {
        if (pool && count >= inlineBelow)
            pool->forChunks(count, chunk, work);
        else
            work(std::size_t{0}, count, 0);
    }

private:
    struct Chunks;
    struct Task {
        std::shared_ptr<Chunks> chunks;
        int worker = 0;
    };

    void serve();
    // The next task, or none once the pool stops. Looks for a while before it sleeps when `awake`.
    bool take(Task& task, bool awake);

    int helpers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;             // under mutex_
    std::atomic<std::size_t> queued_{0}; // tasks_.size(), read without the lock while looking
    int sleeping_ = 0;                   // under mutex_
    bool stopping_ = false;              // under mutex_
    std::vector<std::thread> threads_;
};

} // namespace tavrine
