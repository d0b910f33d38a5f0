#pragma once

#include "core/search/private/IndexPosting.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <utility>

namespace tavrine {

// One posting as a list's cursor reads it. Kept unpacked: a reader takes it apart at once, and
// packing it into IndexPosting's five bytes only to load them again stalls the scans of long lists.
struct DecodedPosting {
    ItemSlot slot = 0;
    PostingKindNumber kindNumber = 0;

    ItemSlot item() const { return slot; }
    PostingKindNumber kind() const { return kindNumber; }
    operator IndexPosting() const { return IndexPosting(slot, kindNumber); }
};

// The postings of one index token, in the order they were filed, coded in about a quarter of the
// bytes IndexPosting takes: each posting is a variable-length number holding the distance from the
// previous posting's slot and, in its low four bits, the kind's number when it is below 15 (the index
// numbers kinds by use, so nearly all are). Other kinds, and a slot below the previous one (an entry
// filed again after an update), follow in a second number. A list is read front to back by its cursor.
//
// A plain value: copies share one block, counted as std::shared_ptr counts, and a list that is
// shared is cloned before it changes, so copies of the index never see each other's appends.
class PostingList {
public:
    // Kinds below `escape` are held in the low bits of the slot's distance.
    static constexpr unsigned kindBits = 4;
    static constexpr std::uint32_t escape = (1u << kindBits) - 1;

    // Reads the postings one by one; a posting is decoded as the cursor reaches it.
    class Cursor {
    public:
        using iterator_category = std::input_iterator_tag;
        using iterator_concept = std::forward_iterator_tag;
        using value_type = DecodedPosting;
        using difference_type = std::ptrdiff_t;
        using reference = DecodedPosting;
        using pointer = void;

        Cursor() = default;

        DecodedPosting operator*() const { return {slot_, kind_}; }
        Cursor& operator++() {
            at_ = next_;
            if (at_ != end_)
                decode();
            return *this;
        }
        Cursor operator++(int) {
            Cursor before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const Cursor& a, const Cursor& b) { return a.at_ == b.at_; }

    private:
        friend class PostingList;
        Cursor(const unsigned char* at, const unsigned char* end)
            : at_(at)
            , next_(at)
            , end_(end) {
            if (at_ != end_)
                decode();
        }

        void decode() {
            const std::uint32_t head = readNumber(next_);
            const std::uint32_t gap = head >> kindBits;
            const std::uint32_t kind = head & escape;
            if (kind != escape) [[likely]] {
                slot_ += gap;
                kind_ = static_cast<PostingKindNumber>(kind);
                return;
            }
            const std::uint32_t tail = readNumber(next_);
            slot_ = (tail & 1) != 0 ? slot_ - gap : slot_ + gap;
            kind_ = static_cast<PostingKindNumber>(tail >> 1);
        }

        const unsigned char* at_ = nullptr;   // the current posting's first byte
        const unsigned char* next_ = nullptr; // the next posting's first byte
        const unsigned char* end_ = nullptr;
        ItemSlot slot_ = 0;
        PostingKindNumber kind_ = 0;
    };

    PostingList() = default;
    explicit PostingList(std::span<const IndexPosting> postings);
    PostingList(const PostingList& other) noexcept
        : block_(other.block_) {
        if (block_ != nullptr)
            block_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    PostingList(PostingList&& other) noexcept
        : block_(std::exchange(other.block_, nullptr)) {}
    PostingList& operator=(const PostingList& other) noexcept {
        PostingList copy(other);
        std::swap(block_, copy.block_);
        return *this;
    }
    PostingList& operator=(PostingList&& other) noexcept {
        PostingList taken(std::move(other));
        std::swap(block_, taken.block_);
        return *this;
    }
    ~PostingList() { release(); }

    Cursor begin() const { return block_ ? Cursor(bytes(), bytes() + block_->size) : Cursor(); }
    Cursor end() const {
        const unsigned char* last = block_ ? bytes() + block_->size : nullptr;
        return Cursor(last, last);
    }
    std::size_t size() const { return block_ ? block_->count : 0; }
    bool empty() const { return size() == 0; }
    DecodedPosting front() const {
        Q_ASSERT(!empty());
        return *begin();
    }
    // The coded postings' bytes.
    std::size_t byteCount() const { return block_ ? block_->size : 0; }
    // Calls `visit(DecodedPosting)` for every posting in order, as the cursor gives them. Quicker over
    // long lists: a run of one-byte postings, which entries that most share a token give, is decoded
    // eight at a time.
    template <typename Visit> void forEach(Visit&& visit) const {
        if (block_ == nullptr)
            return;
        const unsigned char* at = bytes();
        const unsigned char* const end = at + block_->size;
        ItemSlot slot = 0;
        // Decoded a run or a posting at a time, then visited from one place, so that the visit's code
        // is laid down once.
        std::array<DecodedPosting, 8> run;
        while (at != end) {
            std::size_t count = 1;
            std::uint64_t word = 0;
            if (std::endian::native == std::endian::little && end - at >= 8 &&
                (std::memcpy(&word, at, sizeof word), allOneBytePostings(word))) {
                for (DecodedPosting& posting : run) {
                    slot += static_cast<std::uint32_t>(word & 0x7F) >> kindBits;
                    posting = {slot, static_cast<PostingKindNumber>(word & escape)};
                    word >>= 8;
                }
                at += 8;
                count = run.size();
            } else {
                const std::uint32_t head = readNumber(at);
                const std::uint32_t gap = head >> kindBits;
                const std::uint32_t kind = head & escape;
                if (kind != escape) [[likely]] {
                    slot += gap;
                    run[0] = {slot, static_cast<PostingKindNumber>(kind)};
                } else {
                    const std::uint32_t tail = readNumber(at);
                    slot = (tail & 1) != 0 ? slot - gap : slot + gap;
                    run[0] = {slot, static_cast<PostingKindNumber>(tail >> 1)};
                }
            }
            for (std::size_t i = 0; i < count; ++i)
                visit(run[i]);
        }
    }
    // Asks the processor to fetch the list's count and first postings.
    void prefetch() const {
        if (block_ != nullptr)
            __builtin_prefetch(block_);
    }

    // Adds the postings after the list's own, on a clone of the bytes when another copy shares them.
    // Throws std::length_error, having changed nothing, when the list would pass 4 GiB of bytes.
    void append(const PostingList& more);
    void append(std::span<const IndexPosting> postings);

private:
    struct Block {
        std::atomic<std::uint32_t> refs;
        std::uint32_t count;    // postings
        std::uint32_t size;     // bytes in use
        std::uint32_t capacity; // bytes
        ItemSlot last;          // the last posting's slot, where an append goes on from
    };

    // Little-endian, seven bits a byte, the high bit telling that more follow.
    static std::uint32_t readNumber(const unsigned char*& at) {
        std::uint32_t number = *at++;
        if (number < 0x80) [[likely]]
            return number;
        // Two bytes, the distance between entries of a token that a few hundred hold, come next most.
        number &= 0x7F;
        std::uint32_t byte = *at++;
        number |= (byte & 0x7F) << 7;
        if (byte < 0x80) [[likely]]
            return number;
        for (unsigned shift = 14;; shift += 7) {
            byte = *at++;
            number |= (byte & 0x7F) << shift;
            if (byte < 0x80)
                return number;
        }
    }

    // Whether each of eight bytes is a whole posting: no byte goes on to another, and none holds the
    // escape in its kind bits (a nibble of 15 is the only one that adding 1 carries out of).
    static bool allOneBytePostings(std::uint64_t word) {
        constexpr std::uint64_t highBits = 0x8080808080808080u;
        constexpr std::uint64_t kindNibbles = 0x0F0F0F0F0F0F0F0Fu;
        constexpr std::uint64_t ones = 0x0101010101010101u;
        constexpr std::uint64_t carries = 0x1010101010101010u;
        return (word & highBits) == 0 && (((word & kindNibbles) + ones) & carries) == 0;
    }

    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(block_ + 1); }
    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(block_ + 1); }
    // Readies room for `more` bytes beyond the ones in use, in a block of the list's own.
    void reserveMore(std::size_t more);
    template <typename Postings> void appendAll(const Postings& postings, std::size_t count);
    void release() noexcept;

    Block* block_ = nullptr;
};

} // namespace tavrine
