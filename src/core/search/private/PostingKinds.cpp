#include "core/search/private/PostingKinds.h"

#include <stdexcept>
#include <string>

namespace tavrine {

PostingKindNumber PostingKinds::number(const PostingKind& kind) {
    if (const auto known = find(kind))
        return *known;
    ensureRoomFor(1);
    const auto created = static_cast<PostingKindNumber>(kinds_.size());
    kinds_.push_back(kind);
    numbers_.insert(kind.key(), created);
    return created;
}

void PostingKinds::ensureRoomFor(std::size_t fresh) const {
    if (fresh > most - kinds_.size())
        throw std::length_error("The search index can tell " + std::to_string(most) +
                                " kinds of posting apart, and the library has more; nothing was filed.");
}

} // namespace tavrine
