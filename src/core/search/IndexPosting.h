#pragma once

#include "core/search/ItemSlotSet.h"
#include "core/search/SearchField.h"

#include <cstdint>

namespace tavrine {

// One entry's best field for one token. Index weights are whole numbers below 400, so eight
// bytes hold a posting; there are millions of them in a large library.
struct IndexPosting {
    ItemSlot item = 0; // NativeSearchIndex::itemID(item) gives the entry's ID
    std::uint16_t weight = 0;
    SearchField field = SearchField::name;

    friend bool operator==(const IndexPosting&, const IndexPosting&) = default;
};

static_assert(sizeof(IndexPosting) == 8);

} // namespace tavrine
