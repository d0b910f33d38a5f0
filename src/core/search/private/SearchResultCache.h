#pragma once

#include "core/search/private/SearchCandidate.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tavrine {

// What a ranked result list is cached under: the trimmed, lower-cased query as typed, the
// effective limit and the revision of the index the list was ranked on.
struct SearchCacheKey {
    QString query;
    std::int64_t limit = 1;
    std::int64_t indexRevision = 0;

    friend bool operator==(const SearchCacheKey&, const SearchCacheKey&) = default;
};

struct SearchCacheKeyHash {
    std::size_t operator()(const SearchCacheKey& key) const noexcept;
};

// The most recently stored ranked lists. Eviction follows the order of storing, not of use.
// Not synchronised: the owner guards it.
class SearchResultCache {
public:
    static constexpr std::size_t capacity = 64;
    using Results = std::shared_ptr<const std::vector<RankedSearchCandidate>>;

    // The list under the key, or null. A hit does not protect the key from eviction.
    Results find(const SearchCacheKey& key) const;
    // Stores the list as the newest, replacing a list under an equal key, then evicts the oldest
    // beyond the capacity.
    void store(const SearchCacheKey& key, Results results);
    void clear();

    std::size_t size() const { return results_.size(); }
    // The keys, oldest stored first.
    std::vector<SearchCacheKey> keys() const { return {order_.begin(), order_.end()}; }

private:
    std::unordered_map<SearchCacheKey, Results, SearchCacheKeyHash> results_;
    std::deque<SearchCacheKey> order_;
};

} // namespace tavrine
