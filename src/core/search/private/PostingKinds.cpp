/*
 * Keeps distinct posting kinds in a vector and a hash from each kind's key to its position there,
 * changed together so that they agree. After a renumbering, numbers held elsewhere must be mapped
 * through the returned vector.
 */
#include "core/search/private/PostingKinds.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>

namespace tavrine {

PostingKindNumber PostingKinds::number(const PostingKind& kind) {
    if (const auto known = find(kind))
        return *known;
    // Checked before either container changes; it also keeps the size below within 16 bits.
    ensureRoomFor(1);
    const auto created = static_cast<PostingKindNumber>(kinds_.size());
    kinds_.push_back(kind);
    numbers_.insert(kind.key(), created);
    return created;
}

void PostingKinds::ensureRoomFor(std::size_t fresh) const {
    // Subtracting, since a sum with a huge `fresh` could wrap; kinds_ never outgrows `most`.
    if (fresh > most - kinds_.size())
        throw std::length_error("The search index can tell " + std::to_string(most) +
                                " kinds of posting apart, and the library has more; nothing was filed.");
}

std::vector<PostingKindNumber> PostingKinds::renumberByUse(std::span<const std::size_t> uses) {
    Q_ASSERT(uses.size() == kinds_.size());
    std::vector<PostingKindNumber> byUse(kinds_.size());
    std::iota(byUse.begin(), byUse.end(), PostingKindNumber{0});
    std::stable_sort(byUse.begin(), byUse.end(),
                     [&](PostingKindNumber a, PostingKindNumber b) { return uses[a] > uses[b]; });
    std::vector<PostingKindNumber> renumbered(kinds_.size());
    std::vector<PostingKind> kinds;
    kinds.reserve(kinds_.size());
    numbers_.clear();
    for (const PostingKindNumber old : byUse) {
        const auto number = static_cast<PostingKindNumber>(kinds.size());
        // The inverse of byUse: uses {5, 2, 9} sort to byUse {2, 0, 1}, giving renumbered {1, 2,
        // 0}.
        renumbered[old] = number;
        kinds.push_back(kinds_[old]);
        numbers_.insert(kinds_[old].key(), number);
    }
    kinds_ = std::move(kinds);
    return renumbered;
}

} // namespace tavrine
