/*
 * Splits a range of work into chunks that the calling thread and a few pooled helpers claim from
 * one shared atomic counter. The caller works as worker 0 and the helpers as 1 upwards, so the
 * work function can keep state per worker without locks. The call returns only once each helper
 * has finished or been taken back unstarted, because the chunks live on the caller's stack.
 */
#include "core/search/WorkerPool.h"

#include <QRunnable>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace tavrine {
namespace {

// The chunks of one forChunks() call, taken in turn by whichever worker is free.
struct Chunks {
    std::size_t count = 0;
    std::size_t chunk = 1;
    std::atomic<std::size_t> next{0};
    const std::function<void(std::size_t, std::size_t, int)>* work = nullptr;

    // With count 10 and chunk 4 the claims are 0, 4 and 8, and the last call gets 8 to 10. A claim
    // at or past count ends the loop.
    void drain(int worker) {
        for (std::size_t begin = next.fetch_add(chunk); begin < count; begin = next.fetch_add(chunk))
            (*work)(begin, std::min(count, begin + chunk), worker);
    }
};

class Helper final : public QRunnable {
public:
    Helper(Chunks& chunks, int worker)
        : chunks_(chunks)
        , worker_(worker) {
        // forChunks() owns the helpers through unique_ptr, so the pool must not delete them as
        // well.
        setAutoDelete(false);
    }

    void run() override {
        chunks_.drain(worker_);
        const std::lock_guard lock(mutex_);
        done_ = true;
        // Notifying under the lock keeps wait() from returning, and the helper from being
        // destroyed, while this still uses the condition variable.
        finished_.notify_all();
    }

    void wait() {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return done_; });
    }

private:
    Chunks& chunks_;
    int worker_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
};

} // namespace

WorkerPool::WorkerPool(int helpers)
    : helpers_(std::max(0, helpers)) {
    pool_.setMaxThreadCount(std::max(1, helpers_));
}

WorkerPool::~WorkerPool() {
    pool_.waitForDone();
}

void WorkerPool::forChunks(std::size_t count, std::size_t chunk,
                           const std::function<void(std::size_t, std::size_t, int)>& work) {
    Chunks chunks;
    chunks.count = count;
    chunks.chunk = std::max<std::size_t>(chunk, 1);
    chunks.work = &work;
    // Rounded up: 10 entries in chunks of 4 make 3 chunks. The caller drains too, so at most 2
    // helpers start; the inner min keeps a count of 0 from wrapping below zero.
    const std::size_t chunkCount = (count + chunks.chunk - 1) / chunks.chunk;
    const int started = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(helpers_), chunkCount - std::min<std::size_t>(chunkCount, 1)));
    std::vector<std::unique_ptr<Helper>> helpers;
    for (int i = 0; i < started; ++i) {
        helpers.push_back(std::make_unique<Helper>(chunks, i + 1));
        pool_.start(helpers.back().get());
    }
    chunks.drain(0);
    // A helper the pool has not started yet has nothing left to do.
    for (const std::unique_ptr<Helper>& helper : helpers)
        if (!pool_.tryTake(helper.get()))
            helper->wait();
}

} // namespace tavrine
