/*
 * Keeps ranked lists in a map, with a queue of the same keys in storing order to choose what to
 * evict; store() and clear() must change both together.
 */
#include "core/search/private/SearchResultCache.h"

#include <QHashFunctions>

#include <algorithm>

namespace tavrine {

std::size_t SearchCacheKeyHash::operator()(const SearchCacheKey& key) const noexcept {
    std::size_t seed = 0;
    seed = qHashMulti(seed, key.query, key.limit, key.indexRevision);
    return seed;
}

SearchResultCache::Results SearchResultCache::find(const SearchCacheKey& key) const {
    const auto found = results_.find(key);
    return found == results_.end() ? nullptr : found->second;
}

void SearchResultCache::store(const SearchCacheKey& key, Results results) {
    results_[key] = std::move(results);
    // Without this, a key stored twice would stay queued twice, and evicting its older place would
    // drop the newer list.
    order_.erase(std::remove(order_.begin(), order_.end(), key), order_.end());
    order_.push_back(key);
    while (order_.size() > capacity) {
        results_.erase(order_.front());
        order_.pop_front();
    }
}

void SearchResultCache::clear() {
    results_.clear();
    order_.clear();
}

} // namespace tavrine
