#pragma once

#include "core/search/private/BitCount.h"

#include <QtGlobal>

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

namespace tavrine {

// The index's number for an entry ID. An ID keeps its slot for the life of the index.
using ItemSlot = std::uint32_t;

// A set of entries of one index, one bit per slot: membership is a single probe.
class ItemSlotSet {
public:
    ItemSlotSet() = default;

    bool contains(ItemSlot slot) const {
        const size_t word = slot / 64;
        return word < bits_.size() && (bits_[word] >> (slot % 64) & 1u) != 0;
    }
    void insert(ItemSlot slot) {
        const size_t word = slot / 64;
        if (word >= bits_.size())
            bits_.resize(word + 1, 0);
        const std::uint64_t mask = std::uint64_t{1} << (slot % 64);
        if ((bits_[word] & mask) == 0) {
            bits_[word] |= mask;
            ++count_;
        }
    }
    void erase(ItemSlot slot) {
        const size_t word = slot / 64;
        if (word >= bits_.size())
            return;
        const std::uint64_t mask = std::uint64_t{1} << (slot % 64);
        if ((bits_[word] & mask) != 0) {
            bits_[word] &= ~mask;
            --count_;
        }
    }

    qsizetype size() const { return count_; }
    bool isEmpty() const { return count_ == 0; }

    // Keeps only the members that are also in `other`.
    void intersect(const ItemSlotSet& other) {
        count_ = 0;
        for (size_t i = 0; i < bits_.size(); ++i) {
            bits_[i] &= i < other.bits_.size() ? other.bits_[i] : 0;
            count_ += bitCount(bits_[i]);
        }
    }

    // Calls `visit(slot)` for every member, ascending.
    template <typename Visit> void forEach(Visit&& visit) const {
        for (size_t i = 0; i < bits_.size(); ++i) {
            for (std::uint64_t word = bits_[i]; word != 0; word &= word - 1)
                visit(static_cast<ItemSlot>(i * 64 + static_cast<size_t>(std::countr_zero(word))));
        }
    }

    std::vector<ItemSlot> toVector() const {
        std::vector<ItemSlot> members;
        members.reserve(static_cast<size_t>(count_));
        forEach([&](ItemSlot slot) { members.push_back(slot); });
        return members;
    }

    static ItemSlotSet fromSlots(std::span<const ItemSlot> members) {
        ItemSlotSet set;
        for (const ItemSlot slot : members)
            set.insert(slot);
        return set;
    }

    friend bool operator==(const ItemSlotSet& a, const ItemSlotSet& b) {
        return a.toVector() == b.toVector();
    }

private:
    std::vector<std::uint64_t> bits_;
    qsizetype count_ = 0;
};

} // namespace tavrine
