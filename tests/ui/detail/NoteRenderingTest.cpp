// Freeing beside the interface: what is given to be freed is freed off the interface's thread and in
// full by a stop, and what that gives back to the interface thread's heap is sorted there in slices.

#include "ui/detail/NoteRendering.h"

#include "support/MainArena.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <vector>

namespace tavrine::testing {
namespace {

// Says on which thread it was freed.
class Freed : public QObject {
public:
    Freed(std::atomic<QThread*>* on, std::vector<int>* order, int index)
        : on_(on)
        , order_(order)
        , index_(index) {}
    ~Freed() override {
        // The order first: the thread is what the test waits for.
        order_->push_back(index_);
        *on_ = QThread::currentThread();
    }

private:
    std::atomic<QThread*>* on_;
    std::vector<int>* order_;
    int index_;
};

void processEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(NoteRenderingTest, WhatIsDiscardedIsFreedOffTheInterfaceInOrderAndInFullByAStop) {
    constexpr int count = 50;
    std::vector<std::atomic<QThread*>> threads(count);
    std::vector<int> order;
    for (int i = 0; i < count; ++i)
        NoteRendering::discard(new Freed(&threads[i], &order, i));
    // A quit right after: nothing given is left unfreed.
    NoteRendering::stopAll();
    ASSERT_EQ(order.size(), std::size_t(count));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(order[i], i);
        EXPECT_NE(threads[i], QThread::currentThread());
    }
    // And it frees again after.
    std::atomic<QThread*> again = nullptr;
    std::vector<int> ignored;
    NoteRendering::discard(new Freed(&again, &ignored, 0));
    processEventsUntil([&] { return again != nullptr; });
    EXPECT_NE(again, nullptr);
    EXPECT_NE(again, QThread::currentThread());
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// Blocks made here, between blocks kept, as a long note's layout is.
class Blocks : public QObject {
public:
    explicit Blocks(std::vector<void*>& kept) {
        for (int i = 0; i < 200000; ++i) {
            kept.push_back(std::malloc(40));
            blocks_.push_back(std::malloc(40 + i % 4 * 16));
        }
    }
    ~Blocks() override {
        for (void* block : blocks_)
            std::free(block);
    }

private:
    std::vector<void*> blocks_;
};
#endif

TEST(NoteRenderingTest, WhatFreeingGivesBackToTheInterfaceThreadsHeapIsSortedThereInSlices) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "glibc's allocator only";
#else
    std::vector<void*> kept;
    kept.reserve(200000);
    const int slicesBefore = NoteRendering::counts().settleSlices;
    NoteRendering::discard(new Blocks(kept));
    processEventsUntil([] {
        const NoteRendering::Counts counts = NoteRendering::counts();
        return counts.freeing == 0 && !counts.settling;
    });
    const long left = unsortedInMainArena();
    for (void* block : kept)
        std::free(block);
    EXPECT_GT(NoteRendering::counts().settleSlices, slicesBefore);
    // Of the two hundred thousand given back, next to none is left for the next request to sort.
    EXPECT_LT(left, 10000);
#endif
}

} // namespace
} // namespace tavrine::testing
