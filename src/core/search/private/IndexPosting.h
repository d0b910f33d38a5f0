#pragma once

#include "core/search/SearchField.h"
#include "core/search/private/ItemSlotSet.h"

#include <cstdint>

namespace tavrine {

// One entry's best field for one token, and every field of the entry that holds the token. Index
// weights are whole numbers below 400, so eight bytes hold a posting; there are millions of them
// in a large library.
struct IndexPosting {
    ItemSlot item = 0; // NativeSearchIndex::itemID(item) gives the entry's ID
    std::uint32_t weight : 9 = 0;
    SearchField field : 4 = SearchField::name;
    std::uint32_t fields : 14 = 0; // a SearchFieldSet
    // The token is a word of the entry as it stands, not only a variant of one ("log" of "logs").
    std::uint32_t direct : 1 = 0;

    static constexpr std::uint32_t heaviest = (1u << 9) - 1;

    friend bool operator==(const IndexPosting&, const IndexPosting&) = default;
};

static_assert(sizeof(IndexPosting) == 8);
static_assert(allSearchFields.size() <= 14);

} // namespace tavrine
