#pragma once

#include "core/search/private/IndexPosting.h"

#include <QHash>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace tavrine {

// Distinct posting kinds, numbered in the order they first come until renumberByUse() orders them. A
// plain value, tiny beside the postings that refer to it.
class PostingKinds {
public:
    // A posting holds its kind's number in 16 bits.
    static constexpr std::size_t most = std::size_t{1} << 16;

    const PostingKind& operator[](PostingKindNumber number) const { return kinds_[number]; }
    std::size_t size() const { return kinds_.size(); }

    // The number of a kind numbered already.
    std::optional<PostingKindNumber> find(const PostingKind& kind) const {
        const auto it = numbers_.constFind(kind.key());
        return it == numbers_.cend() ? std::nullopt : std::optional(it.value());
    }
    // The kind's number, numbering it when it is new. Throws as ensureRoomFor(1) does when it is new.
    PostingKindNumber number(const PostingKind& kind);
    // Throws std::length_error when `fresh` more kinds would be more than `most`.
    void ensureRoomFor(std::size_t fresh) const;
    // Numbers the kinds afresh by `uses` (by old number), the most used first and ties in their old
    // order, so that a PostingList codes the common ones shortest. Gives each old number's new one.
    std::vector<PostingKindNumber> renumberByUse(std::span<const std::size_t> uses);

private:
    std::vector<PostingKind> kinds_;                  // by number
    QHash<std::uint64_t, PostingKindNumber> numbers_; // PostingKind::key() to number
};

} // namespace tavrine
