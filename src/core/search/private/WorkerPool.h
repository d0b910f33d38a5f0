#pragma once

#include <QThreadPool>

#include <cstddef>
#include <functional>

namespace tavrine {

// Splits work over index ranges between the calling thread and a few threads of its own pool. The
// caller always takes part, so work finishes even while the pool is busy with another caller's, and
// it waits only for chunks under way: a helper the system starts late finds the work done.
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
    int helpers_;
    QThreadPool pool_;
};

} // namespace tavrine
