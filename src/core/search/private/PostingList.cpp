#include "core/search/private/PostingList.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace tavrine {
namespace {

constexpr std::size_t mostBytes = std::numeric_limits<std::uint32_t>::max();

// One posting as the list holds it: the head, and the tail when the head's kind bits say one follows.
struct CodedPosting {
    std::uint32_t head = 0;
    std::uint32_t tail = 0;
    bool hasTail = false;
};

CodedPosting coded(ItemSlot last, const IndexPosting& posting) {
    const ItemSlot slot = posting.item();
    const PostingKindNumber kind = posting.kind();
    const bool down = slot < last;
    // Below 2^24, so the head takes at most 28 bits.
    const std::uint32_t gap = down ? last - slot : slot - last;
    if (!down && kind < PostingList::escape)
        return {gap << PostingList::kindBits | kind, 0, false};
    return {gap << PostingList::kindBits | PostingList::escape, std::uint32_t{kind} << 1 | (down ? 1u : 0u),
            true};
}

std::size_t numberLength(std::uint32_t number) {
    std::size_t length = 1;
    while (number >= 0x80) {
        number >>= 7;
        ++length;
    }
    return length;
}

std::size_t codedLength(const CodedPosting& posting) {
    return numberLength(posting.head) + (posting.hasTail ? numberLength(posting.tail) : 0);
}

unsigned char* put(std::uint32_t number, unsigned char* out) {
    while (number >= 0x80) {
        *out++ = static_cast<unsigned char>(number | 0x80);
        number >>= 7;
    }
    *out++ = static_cast<unsigned char>(number);
    return out;
}

} // namespace

PostingList::PostingList(std::span<const IndexPosting> postings) {
    appendAll(postings, postings.size());
}

void PostingList::append(std::span<const IndexPosting> postings) {
    appendAll(postings, postings.size());
}

void PostingList::append(const PostingList& more) {
    // Held, so that a list appended to itself is read from bytes that stay.
    const PostingList kept(more);
    appendAll(kept, kept.size());
}

template <typename Postings> void PostingList::appendAll(const Postings& postings, std::size_t count) {
    if (count == 0)
        return;
    const ItemSlot from = block_ ? block_->last : 0;
    ItemSlot last = from;
    std::size_t more = 0;
    for (const IndexPosting posting : postings) {
        more += codedLength(coded(last, posting));
        last = posting.item();
    }
    reserveMore(more);
    unsigned char* out = bytes() + block_->size;
    last = from;
    for (const IndexPosting posting : postings) {
        const CodedPosting code = coded(last, posting);
        out = put(code.head, out);
        if (code.hasTail)
            out = put(code.tail, out);
        last = posting.item();
    }
    block_->size += static_cast<std::uint32_t>(more);
    block_->count += static_cast<std::uint32_t>(count);
    block_->last = last;
}

void PostingList::reserveMore(std::size_t more) {
    const std::size_t used = block_ ? block_->size : 0;
    if (more > mostBytes - used)
        throw std::length_error("A posting list of the search index would pass 4 GiB; nothing was filed.");
    const std::size_t needed = used + more;
    const bool alone = block_ && block_->refs.load(std::memory_order_acquire) == 1;
    if (alone && needed <= block_->capacity)
        return;
    // A list built or cloned takes just its bytes; one that grows alone takes half again, so that
    // entries filed one by one do not copy it each time.
    const std::size_t capacity = alone ? std::max(needed, std::min(used + used / 2, mostBytes)) : needed;
    auto* fresh = static_cast<Block*>(::operator new(sizeof(Block) + capacity));
    new (fresh) Block{1, block_ ? block_->count : 0, static_cast<std::uint32_t>(used),
                      static_cast<std::uint32_t>(capacity), block_ ? block_->last : 0};
    if (used > 0)
        std::memcpy(reinterpret_cast<unsigned char*>(fresh + 1), bytes(), used);
    release();
    block_ = fresh;
}

void PostingList::release() noexcept {
    if (block_ != nullptr && block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block_->~Block();
        ::operator delete(block_);
    }
    block_ = nullptr;
}

} // namespace tavrine
