#pragma once

#include <cstddef>

namespace tavrine::text {

// Where the texts and lists of a whole library's entries are kept while it is read: in slabs of their
// own, filled one after the other, each given back to the system once the last text in it is freed.
// Made among the parser's and the index builder's scratch, they would otherwise lie scattered over the
// allocator's pages, and every import after the first would leave the process larger: the pages of one
// generation of entries stay held by the few of its texts that share them with the next one's scratch.
// Kept together, one generation's texts go when it goes, and an import leaves the process as it found it.
//
// Only a thread inside a Scope allocates from slabs; release() takes any block, wherever it came from.
class TextSlabs {
public:
    // Texts made on this thread while one lives go into slabs of this thread's own. Nested scopes are
    // one; the last to end closes this thread's slab, so the next scope starts a fresh one.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    static constexpr std::size_t slabBytes = std::size_t(64) * 1024;
    // Larger blocks take a slab's room from too many small ones: they go to the allocator as before.
    static constexpr std::size_t largestBlock = slabBytes / 16;

    // `bytes` of memory aligned to 8, from this thread's slab when it is inside a Scope and they are
    // few enough, else from operator new. Throws std::bad_alloc when there is no memory.
    static void* allocate(std::size_t bytes);
    // Frees memory that allocate() gave.
    static void release(void* memory) noexcept;

    // For std::allocate_shared of what a library holds per entry, beside its texts.
    template <typename T> struct Allocator {
        using value_type = T;
        Allocator() = default;
        template <typename U>
        Allocator(const Allocator<U>&) noexcept {} // NOLINT(google-explicit-constructor)
        T* allocate(std::size_t n) {
            static_assert(alignof(T) <= 8);
            return static_cast<T*>(TextSlabs::allocate(n * sizeof(T)));
        }
        void deallocate(T* memory, std::size_t) noexcept { TextSlabs::release(memory); }
        template <typename U> friend bool operator==(const Allocator&, const Allocator<U>&) { return true; }
    };

    // Slabs holding texts now, and whether `memory` lies in one: for tests and measurements.
    static std::size_t slabsInUse();
    static bool inSlab(const void* memory);
};

} // namespace tavrine::text
