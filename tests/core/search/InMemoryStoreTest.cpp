/*
 * Checks that an in-memory store uses the temporary folder only while it lives: something is there
 * after a search, and nothing once the block's shared pointer has gone.
 */
#include "SearchTestSupport.h"

#include "QtPrinters.h"
#include "support/TemporaryFolderRoot.h"

namespace tavrine::testing {
namespace {

TEST(NativeSearchStoreInMemoryTest, LeavesNothingInTheTemporaryFolder) {
    const TemporaryFolderRoot temporary;
    {
        const std::shared_ptr<NativeSearchStore> store = NativeSearchStore::inMemory();
        store->upsert(entry(u"Deploy app"_qs));
        EXPECT_EQ(names(store->search(u"deploy"_qs)), QStringList{u"Deploy app"_qs});
        EXPECT_FALSE(temporary.entries().isEmpty());
    }
    EXPECT_EQ(temporary.entries(), QStringList());
}

} // namespace
} // namespace tavrine::testing
