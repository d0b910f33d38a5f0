#pragma once

#include "core/library/ImportBase.h"
#include "core/library/ImportDestination.h"
#include "core/library/TavrineItem.h"
#include "core/search/SearchResult.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tavrine {

// Where the rest of the system stores library entries and asks for ranked results.
// Every operation is synchronous and safe to call from any thread; errors are those of the
// metadata store, passed on unchanged. Each mutation is atomic with respect to searches.
class SearchEngine : public ImportDestination {
public:
    virtual ~SearchEngine() = default;

    // Makes the list the engine's entire content. Copy counts of returning entries are kept.
    void replaceAll(std::vector<TavrineItem> items) override = 0;
    // Stores one entry, replacing whatever entry came from the same source file.
    virtual void upsert(const TavrineItem& item) = 0;
    virtual void deleteSourcePaths(const QStringList& sourcePaths) = 0;
    // The best matches, best first, at most max(limit, 1).
    virtual std::vector<SearchResult> search(const QString& query, std::int64_t limit) = 0;
    virtual void recordCopy(const QString& itemID) = 0;
    // These two read the durable store, not the in-memory index.
    virtual std::int64_t countItems() = 0;
    virtual std::vector<TavrineItem> allItems() = 0;
    // The entries allItems() gives, in its order, shared instead of copied where the engine holds
    // them in memory anyway: reading the whole library then costs no second copy of it.
    virtual std::vector<std::shared_ptr<const TavrineItem>> sharedItems() {
        std::vector<std::shared_ptr<const TavrineItem>> shared;
        for (TavrineItem& item : allItems())
            shared.push_back(std::make_shared<const TavrineItem>(std::move(item)));
        return shared;
    }

    // The base of the last import, where the engine keeps one with its entries (see SQLiteMetadataStore):
    // the revision of the entries after an import, the base saved for that revision (false when the
    // entries changed since), and the base while it still describes the entries.
    virtual std::int64_t entriesRevision() { return -1; }
    virtual bool saveImportBase(const ImportBase&, std::int64_t) { return false; }
    virtual std::optional<ImportBase> importBase() { return std::nullopt; }

    std::vector<SearchResult> search(const QString& query) { return search(query, 20); }
};

} // namespace tavrine
