/*
 * Checks that passing entries through an EntryTextPool changes none of their texts. Every case
 * goes through the same pool first, and only then are the results compared, so damage done to an
 * earlier entry by a later one would show.
 */
#include "core/library/EntryTextPool.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

// Whatever the pool shares, every entry keeps exactly the paths and texts it was given.
TEST(EntryTextPoolTest, SharedEntriesKeepTheirExactPaths) {
    // The first three paths end in a separator and the relative path. The rest break that pattern:
    // "b.md" is not the end of ".../a.md", and in "libraryOps/deploy.md" the text matches but no
    // "/" stands before it.
    struct Case {
        const char* what;
        QString sourcePath, relativePath;
    };
    const Case cases[] = {
        {"below the library folder", u"/home/ada/library/Ops/deploy.md"_qs, u"Ops/deploy.md"_qs},
        {"the same folder again", u"/home/ada/library/Ops/rollback.md"_qs, u"Ops/rollback.md"_qs},
        {"another library", u"/srv/notes/Ops/deploy.md"_qs, u"Ops/deploy.md"_qs},
        {"a relative path that is not the path's end", u"/home/ada/library/a.md"_qs, u"b.md"_qs},
        {"no separator before the relative path", u"/home/ada/libraryOps/deploy.md"_qs, u"Ops/deploy.md"_qs},
        {"the relative path alone", u"deploy.md"_qs, u"deploy.md"_qs},
        {"no relative path", u"/home/ada/library/deploy.md"_qs, u""_qs},
        {"beyond Latin-1", u"/home/\u65e5/library/\u65e5.md"_qs, u"\u65e5.md"_qs},
        {"a relative path longer than the path", u"/a.md"_qs, u"Ops/deploy/a.md"_qs},
    };
    EntryTextPool pool;
    std::vector<TavrineItem> items;
    for (const Case& c : cases) {
        TavrineItem item;
        item.sourcePath = c.sourcePath;
        item.relativePath = c.relativePath;
        // The same text in every entry, so there is one value that all of them can share.
        item.scriptLanguage = u"bash"_qs;
        pool.share(item);
        items.push_back(item);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(items[i].sourcePath.toString(), c.sourcePath) << c.what;
        // Compares with a CompactText built without the pool, so equality must not depend on how
        // the text is held.
        EXPECT_EQ(items[i].sourcePath, CompactText(c.sourcePath)) << c.what;
        EXPECT_EQ(items[i].relativePath.toString(), c.relativePath) << c.what;
        EXPECT_EQ(items[i].scriptLanguage.toString(), u"bash"_qs) << c.what;
    }
    // Entries in one folder still tell their paths apart.
    EXPECT_FALSE(items[0].sourcePath == items[1].sourcePath);
    // Equal relative paths under different library folders must still make different source paths.
    EXPECT_FALSE(items[0].sourcePath == items[2].sourcePath);
}

} // namespace
