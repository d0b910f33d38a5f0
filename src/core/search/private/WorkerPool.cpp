#include "core/search/private/WorkerPool.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace tavrine {
namespace {

// The chunks of one forChunks() call, taken in turn by whichever worker is free. Shared with the
// helpers, so that one the system starts late finds nothing left and touches nothing of the
// caller's: the caller never waits for a helper that has not taken a chunk.
struct Chunks {
    std::size_t count = 0;
    std::size_t chunk = 1;
    std::atomic<std::size_t> next{0};
    std::atomic<int> working{0}; // workers between looking for a chunk and finishing it
    const std::function<void(std::size_t, std::size_t, int)>* work = nullptr;
    std::mutex mutex;
    std::condition_variable idle;
    std::exception_ptr failure; // the first chunk's that threw; under `mutex`

    void drain(int worker) {
        for (;;) {
            working.fetch_add(1);
            const std::size_t begin = next.fetch_add(chunk);
            if (begin < count) {
                try {
                    (*work)(begin, std::min(count, begin + chunk), worker);
                } catch (...) {
                    // The rest is not started; the caller rethrows once no chunk is under way.
                    next.store(count);
                    const std::lock_guard lock(mutex);
                    if (!failure)
                        failure = std::current_exception();
                }
            }
            if (working.fetch_sub(1) == 1) {
                const std::lock_guard lock(mutex);
                idle.notify_all();
            }
            if (begin >= count)
                return;
        }
    }

    // Returns once every chunk is taken and none is still being worked on.
    void waitUntilDone() {
        std::unique_lock lock(mutex);
        idle.wait(lock, [&] { return next.load() >= count && working.load() == 0; });
    }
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
    auto chunks = std::make_shared<Chunks>();
    chunks->count = count;
    chunks->chunk = std::max<std::size_t>(chunk, 1);
    chunks->work = &work;
    const std::size_t chunkCount = (count + chunks->chunk - 1) / chunks->chunk;
    const int started = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(helpers_), chunkCount - std::min<std::size_t>(chunkCount, 1)));
    for (int i = 0; i < started; ++i)
        pool_.start([chunks, worker = i + 1] { chunks->drain(worker); });
    chunks->drain(0);
    chunks->waitUntilDone();
    const std::lock_guard lock(chunks->mutex);
    if (chunks->failure)
        std::rethrow_exception(chunks->failure);
}

} // namespace tavrine
