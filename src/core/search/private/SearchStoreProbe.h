#pragma once

#include "core/library/SQLiteMetadataStore.h"
#include "core/search/NativeSearchStore.h"
#include "core/search/private/NativeSearchIndex.h"
#include "core/search/private/SearchCandidate.h"
#include "core/search/private/SearchResultCache.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tavrine {

// What tests and benchmarks read of a store beyond the engine interface.
struct SearchStoreProbe {
    // The results with the candidates they were ranked from.
    static std::vector<RankedSearchCandidate> rankedSearch(NativeSearchStore& store, const QString& query,
                                                           std::int64_t limit) {
        return store.rankedSearch(query, limit);
    }
    // Raised by one on every change of the index content.
    static std::int64_t indexRevision(const NativeSearchStore& store) {
        return store.currentSnapshot().revision;
    }
    // How many ranked lists the cache holds.
    static std::size_t cachedListCount(const NativeSearchStore& store) {
        const std::lock_guard lock(store.stateMutex_);
        return store.resultCache_->size();
    }
    // The index searches currently rank on.
    static std::shared_ptr<const NativeSearchIndex> indexSnapshot(const NativeSearchStore& store) {
        return store.currentSnapshot().index;
    }
    static SQLiteMetadataStore& metadataStore(NativeSearchStore& store) { return store.metadataStore_; }
};

} // namespace tavrine
