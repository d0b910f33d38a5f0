#pragma once

// Entries for the search tests, and a store on a fresh temporary database.

#include "core/library/TavrineItem.h"
#include "core/search/NativeSearchStore.h"
#include "core/search/QueryNormalizer.h"
#include "core/search/private/SearchRanker.h"
#include "core/search/private/SearchStoreProbe.h"
#include "core/text/Uuid.h"

#include "RandomText.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace tavrine::testing {

// A bare entry: only what the test gives it is searchable.
inline TavrineItem entry(const QString& name, const QString& sourcePath = QString(),
                         TavrineItemType type = TavrineItemType::note) {
    TavrineItem item;
    item.id = newUuidText();
    item.schema = u"tavrine/v1"_qs;
    item.type = type;
    item.sourcePath = sourcePath.isEmpty() ? u"/library/"_qs + item.id + u".md"_qs : sourcePath;
    item.relativePath = item.sourcePath.toString().section(u'/', -1);
    item.name = name;
    item.modifiedAt = 1714559400;
    return item;
}

// The plan of a query as typed.
inline SearchQueryPlan planFor(const QString& query) {
    return SearchRanker::plan(QueryNormalizer().parse(query));
}

inline TavrineItem withID(TavrineItem item, const QString& id) {
    item.id = id;
    return item;
}

inline QStringList names(const std::vector<SearchResult>& results) {
    QStringList list;
    for (const SearchResult& result : results)
        list.append(result.item.name);
    return list;
}

inline QStringList names(const std::vector<RankedSearchCandidate>& results) {
    QStringList list;
    for (const RankedSearchCandidate& result : results)
        list.append(result.result.item.name);
    return list;
}

// Every test gets its own database in its own folder, and a fixed locale for name order.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(folder.isValid());
        store = std::make_shared<NativeSearchStore>(databasePath());
    }

    QString databasePath() const { return folder.path() + u"/tavrine.sqlite"_qs; }

    // Makes the database refuse writes that fire this trigger.
    void inject(const char* trigger) {
        SearchStoreProbe::metadataStore(*store).database().write(
            [&](SqliteTransaction& tx) { tx.execute(trigger); });
    }
    void clearInjection() {
        SearchStoreProbe::metadataStore(*store).database().write(
            [](SqliteTransaction& tx) { tx.execute("DROP TRIGGER IF EXISTS temp.fault"); });
    }

    QTemporaryDir folder;
    std::shared_ptr<NativeSearchStore> store;
};

} // namespace tavrine::testing
