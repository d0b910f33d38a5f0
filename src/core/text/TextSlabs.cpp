#include "core/text/TextSlabs.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace tavrine::text {

namespace {

// Slabs are cut from one range of addresses taken once, so that release() tells a slab's block by its
// address alone. No page of it is memory until written; a library whose texts pass it has the rest
// kept by operator new.
constexpr std::size_t reservedBytes = std::size_t(4) << 30;
// A slab begins with its count; blocks follow, 8-aligned.
constexpr std::size_t headerBytes = 16;

struct SlabHeader {
    // Blocks alive in the slab, plus one while it is a thread's open slab.
    std::atomic<std::uint32_t> live;
};

class Reservation {
public:
    // Never destroyed: a text in a static may be freed after every static destructor ran.
    static Reservation& shared() {
        static Reservation* const reservation = new Reservation;
        return *reservation;
    }

    bool holds(const void* memory) const {
        const auto at = reinterpret_cast<std::uintptr_t>(memory);
        return base_ != 0 && at >= base_ && at < base_ + reservedBytes;
    }
    // A fresh slab whose count is one (its opening), or null when the range is used up.
    char* open() {
        char* slab = nullptr;
        {
            const std::lock_guard lock(mutex_);
            if (base_ == 0)
                return nullptr;
            if (!free_.empty()) {
                slab = reinterpret_cast<char*>(base_ + free_.back() * TextSlabs::slabBytes);
                free_.pop_back();
            } else if (nextUnused_ < reservedBytes / TextSlabs::slabBytes) {
                slab = reinterpret_cast<char*>(base_ + nextUnused_++ * TextSlabs::slabBytes);
            } else {
                return nullptr;
            }
        }
        new (slab) SlabHeader{1};
        inUse_.fetch_add(1, std::memory_order_relaxed);
        return slab;
    }
    // Drops one count of the slab holding `memory`; the last gives its pages back.
    void drop(const void* memory) {
        const auto at = reinterpret_cast<std::uintptr_t>(memory);
        const std::uintptr_t slab = at - (at - base_) % TextSlabs::slabBytes;
        auto* header = reinterpret_cast<SlabHeader*>(slab);
        if (header->live.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        ::madvise(reinterpret_cast<void*>(slab), TextSlabs::slabBytes, MADV_DONTNEED);
        inUse_.fetch_sub(1, std::memory_order_relaxed);
        const std::lock_guard lock(mutex_);
        free_.push_back(static_cast<std::uint32_t>((slab - base_) / TextSlabs::slabBytes));
    }
    std::size_t inUse() const { return inUse_.load(std::memory_order_relaxed); }

private:
    Reservation() {
        // Writable at once and reserving no swap: pages become memory when first written.
        void* range = ::mmap(nullptr, reservedBytes + TextSlabs::slabBytes, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range == MAP_FAILED)
            return; // every text then comes from operator new
        const auto start = reinterpret_cast<std::uintptr_t>(range);
        base_ = (start + TextSlabs::slabBytes - 1) / TextSlabs::slabBytes * TextSlabs::slabBytes;
    }

    std::uintptr_t base_ = 0; // slab-aligned; 0 when no range could be had
    std::mutex mutex_;
    std::vector<std::uint32_t> free_; // slabs given back, by number
    std::size_t nextUnused_ = 0;
    std::atomic<std::size_t> inUse_ = 0;
};

// This thread's open slab and how deep in scopes it is.
struct ThreadSlab {
    char* slab = nullptr;
    std::size_t used = 0;
    int scopes = 0;

    ~ThreadSlab() { close(); }
    void close() {
        if (slab)
            Reservation::shared().drop(slab);
        slab = nullptr;
    }
};

thread_local ThreadSlab threadSlab;

} // namespace

TextSlabs::Scope::Scope() {
    ++threadSlab.scopes;
}

TextSlabs::Scope::~Scope() {
    if (--threadSlab.scopes == 0)
        threadSlab.close();
}

void* TextSlabs::allocate(std::size_t bytes) {
    bytes = (bytes + 7) / 8 * 8;
    ThreadSlab& mine = threadSlab;
    if (mine.scopes == 0 || bytes > largestBlock)
        return ::operator new(bytes);
    if (!mine.slab || mine.used + bytes > slabBytes) {
        mine.close();
        mine.slab = Reservation::shared().open();
        if (!mine.slab)
            return ::operator new(bytes);
        mine.used = headerBytes;
    }
    reinterpret_cast<SlabHeader*>(mine.slab)->live.fetch_add(1, std::memory_order_relaxed);
    void* memory = mine.slab + mine.used;
    mine.used += bytes;
    return memory;
}

void TextSlabs::release(void* memory) noexcept {
    if (!memory)
        return;
    Reservation& reservation = Reservation::shared();
    if (reservation.holds(memory))
        reservation.drop(memory);
    else
        ::operator delete(memory);
}

std::size_t TextSlabs::slabsInUse() {
    return Reservation::shared().inUse();
}

bool TextSlabs::inSlab(const void* memory) {
    return Reservation::shared().holds(memory);
}

} // namespace tavrine::text
