#pragma once

#include "core/search/SearchField.h"
#include "core/search/private/ItemSlotSet.h"

#include <cstdint>
#include <cstring>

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

// One entry under one token: six bytes, as there are millions of them in a large library. The slot
// is kept as bytes so that the posting needs no four-byte alignment.
class IndexPosting {
public:
    IndexPosting() = default;
    IndexPosting(ItemSlot item, PostingKindNumber kind)
        : kind_(kind) {
        std::memcpy(item_, &item, sizeof item);
    }

    // NativeSearchIndex::itemID(item()) gives the entry's ID.
    ItemSlot item() const {
        ItemSlot slot;
        std::memcpy(&slot, item_, sizeof slot);
        return slot;
    }
    // NativeSearchIndex::kind(posting) gives what it stands for.
    PostingKindNumber kind() const { return kind_; }

    friend bool operator==(const IndexPosting&, const IndexPosting&) = default;

private:
    unsigned char item_[sizeof(ItemSlot)] = {};
    PostingKindNumber kind_ = 0;
};

static_assert(sizeof(IndexPosting) == 6);

} // namespace tavrine
