#pragma once

#include "core/library/TavrineItem.h"

#include <vector>

namespace tavrine {

// Where an import puts what it read: the whole library at once. The search engine is one; the
// library layer knows it only through this.
class ImportDestination {
public:
    virtual ~ImportDestination() = default;

    // Makes the list the destination's entire content. Taken by value, so that an importer can hand
    // its entries over instead of holding a second copy of the library.
    virtual void replaceAll(std::vector<TavrineItem> items) = 0;
};

} // namespace tavrine
