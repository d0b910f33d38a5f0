#pragma once

#include "core/search/SearchField.h"
#include "core/search/private/ItemSlotSet.h"

#include <QtGlobal>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tavrine {

// What one entry's posting says of its token: the entry's best field and weight for it, every field
// of the entry that holds it, and whether it is a word of the entry as it stands. A library has only a
// few hundred distinct ones (weights come from a small set per kind of text), so the index keeps them
// in a table and a posting holds the number of its kind.
struct PostingKind {
    std::uint16_t weight = 0;  // below heaviest
    SearchFieldSet fields = 0; // every field that holds the token
    SearchField field = SearchField::name;
    // The token is a word of the entry as it stands, not only a variant of one ("log" of "logs").
    bool direct = false;

    static constexpr std::uint16_t heaviest = (1u << 9) - 1;

    // Unique per kind, whatever its members hold.
    std::uint64_t key() const {
        return std::uint64_t{weight} << 25 | std::uint64_t{static_cast<std::uint8_t>(field)} << 17 |
               std::uint64_t{fields} << 1 | std::uint64_t{direct};
    }

    friend bool operator==(const PostingKind&, const PostingKind&) = default;
};

static_assert(allSearchFields.size() <= 8 * sizeof(SearchFieldSet));

using PostingKindNumber = std::uint16_t;

// One entry under one token, as a PostingList's cursor gives it and as lists are gathered before they
// are coded: five bytes, as a large library files millions of them at once. The slot takes three of
// them, so an index holds at most `mostSlots` entries; the bytes need no alignment.
class IndexPosting {
public:
    static constexpr std::size_t mostSlots = std::size_t{1} << 24;

    IndexPosting() = default;
    IndexPosting(ItemSlot item, PostingKindNumber kind) {
        Q_ASSERT(item < mostSlots);
        bytes_[0] = static_cast<unsigned char>(item);
        bytes_[1] = static_cast<unsigned char>(item >> 8);
        bytes_[2] = static_cast<unsigned char>(item >> 16);
        std::memcpy(bytes_ + slotBytes, &kind, sizeof kind);
    }

    // NativeSearchIndex::itemID(item()) gives the entry's ID.
    ItemSlot item() const {
        if constexpr (std::endian::native == std::endian::little) {
            // One load and a mask; the fourth byte is the kind's first.
            std::uint32_t word;
            std::memcpy(&word, bytes_, sizeof word);
            return word & (mostSlots - 1);
        } else {
            return ItemSlot{bytes_[0]} | ItemSlot{bytes_[1]} << 8 | ItemSlot{bytes_[2]} << 16;
        }
    }
    // NativeSearchIndex::kind(posting) gives what it stands for.
    PostingKindNumber kind() const {
        PostingKindNumber kind;
        std::memcpy(&kind, bytes_ + slotBytes, sizeof kind);
        return kind;
    }

    // Throws std::length_error when `fresh` more slots beside the `given` ones would be more than
    // `mostSlots`.
    static void ensureRoomForSlots(std::size_t given, std::size_t fresh);

    friend bool operator==(const IndexPosting&, const IndexPosting&) = default;

private:
    static constexpr std::size_t slotBytes = 3;
    unsigned char bytes_[slotBytes + sizeof(PostingKindNumber)] = {};
};

static_assert(sizeof(IndexPosting) == 5);
static_assert(IndexPosting::mostSlots - 1 <= std::numeric_limits<ItemSlot>::max());

} // namespace tavrine
