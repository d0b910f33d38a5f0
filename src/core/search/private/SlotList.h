/*
 * Keeps a sorted list of slots without duplicates, stored inside the object while small and in an
 * owned heap block once it outgrows that. The capacity alone tells which member of the union is in
 * use, so each change of storage must keep the two in step. insert and erase work on whichever
 * storage data() returns.
 */
#pragma once

#include "core/search/private/ItemSlotSet.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

namespace tavrine {

// The ascending entries filed under one exact key. Nearly every name, alias and bug ID belongs to one
// entry, so up to two are kept in place: a hundred thousand keys then need no block of their own each,
// as a std::vector's would.
class SlotList {
public:
    SlotList() = default;
    SlotList(const SlotList& other) { assign(other); }
    SlotList(SlotList&& other) noexcept { take(other); }
    SlotList& operator=(const SlotList& other) {
        // Without this test, release() would free the block that assign() is about to read.
        if (this != &other) {
            release();
            assign(other);
        }
        return *this;
    }
    SlotList& operator=(SlotList&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~SlotList() { release(); }

    const ItemSlot* begin() const { return data(); }
    const ItemSlot* end() const { return data() + size_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // NOLINTNEXTLINE(google-explicit-constructor)
    operator std::span<const ItemSlot>() const { return {data(), size_}; }

    // Adds the slot where it keeps the order; a slot already there is not added twice.
    void insert(ItemSlot slot) {
        // A slot above the last one goes straight to the end, which spares ascending inserts the
        // search.
        ItemSlot* first = data();
        ItemSlot* at = size_ > 0 && first[size_ - 1] < slot ? first + size_
                                                            : std::lower_bound(first, first + size_, slot);
        if (at != first + size_ && *at == slot)
            return;
        // Kept as an offset because grow() may free the block `at` points into. Inserting 5 into
        // 3, 9 takes offset 1, grows to four places, then moves 9 up.
        const auto offset = static_cast<std::uint32_t>(at - first);
        if (size_ == capacity_)
            grow();
        first = data();
        std::memmove(first + offset + 1, first + offset, (size_ - offset) * sizeof(ItemSlot));
        first[offset] = slot;
        ++size_;
    }
    void erase(ItemSlot slot) {
        ItemSlot* first = data();
        ItemSlot* at = std::lower_bound(first, first + size_, slot);
        if (at == first + size_ || *at != slot)
            return;
        std::memmove(at, at + 1, static_cast<std::size_t>(first + size_ - at - 1) * sizeof(ItemSlot));
        // The capacity stays, so a list that shrinks to two slots remains on the heap.
        --size_;
    }

    friend bool operator==(const SlotList& a, const SlotList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static constexpr std::uint32_t inPlace = 2;

    bool onHeap() const { return capacity_ > inPlace; }
    ItemSlot* data() { return onHeap() ? many_ : few_; }
    const ItemSlot* data() const { return onHeap() ? many_ : few_; }

    void grow() {
        const std::uint32_t capacity = capacity_ * 2;
        auto* grown = new ItemSlot[capacity];
        // The copy must precede both release() and the write to many_, which shares its storage
        // with few_.
        std::copy(begin(), end(), grown);
        release();
        many_ = grown;
        capacity_ = capacity;
    }
    // Leaves size_ alone: grow() still needs it, and assign() and take() set it anew.
    void release() {
        if (onHeap())
            delete[] many_;
        capacity_ = inPlace;
    }
    // Expects a list that owns no block. A heap list shrunk to two slots or fewer is copied back
    // in place.
    void assign(const SlotList& other) {
        if (other.size_ > inPlace) {
            many_ = new ItemSlot[other.size_];
            capacity_ = other.size_;
        }
        std::copy(other.begin(), other.end(), data());
        size_ = other.size_;
    }
    void take(SlotList& other) {
        size_ = other.size_;
        capacity_ = other.capacity_;
        if (other.onHeap())
            many_ = other.many_;
        else
            std::copy(other.few_, other.few_ + inPlace, few_);
        // The source must forget the block, or both destructors would delete it.
        other.size_ = 0;
        other.capacity_ = inPlace;
    }

    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = inPlace;
    union {
        ItemSlot few_[inPlace] = {};
        ItemSlot* many_;
    };
};

} // namespace tavrine
