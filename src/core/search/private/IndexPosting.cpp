/*
 * Guards the limit that a posting's three-byte slot sets on an index's entries.
 */
#include "core/search/private/IndexPosting.h"

#include <stdexcept>
#include <string>

namespace tavrine {

void IndexPosting::ensureRoomForSlots(std::size_t given, std::size_t fresh) {
    // Subtracts because given + fresh could wrap around.
    if (given > mostSlots || fresh > mostSlots - given)
        throw std::length_error("The search index can hold " + std::to_string(mostSlots) +
                                " entries, and the library has more; nothing was filed.");
}

} // namespace tavrine
