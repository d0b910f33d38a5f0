#include "core/search/private/WorkerPool.h"

#include <chrono>
#include <exception>

namespace tavrine {
namespace {

// Long enough to bridge the gaps between the splits of one search, short enough that an idle pool
// costs nothing noticeable.
constexpr auto lookingBeforeSleep = std::chrono::microseconds(300);

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace

// The chunks of one forChunks() call, taken in turn by whichever worker is free. Shared with the
// helpers, so that one that comes late finds nothing left and touches nothing of the caller's: the
// caller never waits for a helper that has not taken a chunk.
struct WorkerPool::Chunks {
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

    bool done() const { return next.load() >= count && working.load() == 0; }

    // Returns once every chunk is taken and none is still being worked on.
    void waitUntilDone() {
        // A helper's last chunk often ends within moments of the caller's.
        const auto until = std::chrono::steady_clock::now() + lookingBeforeSleep;
        while (!done() && std::chrono::steady_clock::now() < until)
            relax();
        std::unique_lock lock(mutex);
        idle.wait(lock, [&] { return done(); });
    }
};

WorkerPool::WorkerPool(int helpers)
    : helpers_(std::max(0, helpers)) {
    threads_.reserve(static_cast<std::size_t>(helpers_));
    for (int i = 0; i < helpers_; ++i)
        threads_.emplace_back([this] { serve(); });
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void WorkerPool::serve() {
    Task task;
    bool awake = false;
    while (take(task, awake)) {
        task.chunks->drain(task.worker);
        task = {};
        awake = true;
    }
}

bool WorkerPool::take(Task& task, bool awake) {
    if (awake) {
        const auto until = std::chrono::steady_clock::now() + lookingBeforeSleep;
        while (queued_.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < until)
            relax();
    }
    std::unique_lock lock(mutex_);
    ++sleeping_;
    wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
    --sleeping_;
    if (tasks_.empty())
        return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
    queued_.store(tasks_.size(), std::memory_order_release);
    return true;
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
    if (started > 0) {
        int sleeping = 0;
        {
            const std::lock_guard lock(mutex_);
            for (int i = 0; i < started; ++i)
                tasks_.push_back({chunks, i + 1});
            queued_.store(tasks_.size(), std::memory_order_release);
            sleeping = sleeping_;
        }
        // Helpers still looking take the tasks without being woken.
        if (sleeping > 0)
            wake_.notify_all();
    }
    chunks->drain(0);
    chunks->waitUntilDone();
    const std::lock_guard lock(chunks->mutex);
    if (chunks->failure)
        std::rethrow_exception(chunks->failure);
}

} // namespace tavrine
