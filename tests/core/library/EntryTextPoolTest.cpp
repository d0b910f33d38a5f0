#include "core/library/EntryTextPool.h"

#include "QtPrinters.h"
#include "core/text/TextSlabs.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

// Whatever the pool shares, every entry keeps exactly the paths and texts it was given.
TEST(EntryTextPoolTest, SharedEntriesKeepTheirExactPaths) {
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
        item.scriptLanguage = u"bash"_qs;
        pool.share(item);
        items.push_back(item);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(items[i].sourcePath.toString(), c.sourcePath) << c.what;
        EXPECT_EQ(items[i].sourcePath, CompactText(c.sourcePath)) << c.what;
        EXPECT_EQ(items[i].relativePath.toString(), c.relativePath) << c.what;
        EXPECT_EQ(items[i].scriptLanguage.toString(), u"bash"_qs) << c.what;
    }
    // Entries in one folder still tell their paths apart.
    EXPECT_FALSE(items[0].sourcePath == items[1].sourcePath);
    EXPECT_FALSE(items[0].sourcePath == items[2].sourcePath);
}

// An entry given copies of its own texts, as an import keeps them together, reads back exactly as it
// was, every field of every type and form: short and packed, Latin-1, UTF-8 and UTF-16, UUIDs, paths.
TEST(EntryTextPoolTest, AnEntryKeptTogetherReadsBackTheSame) {
    TavrineItem item;
    item.id = u"6F1C1A3C-9D3E-4E52-8B1A-2C3D4E5F6A7B"_qs;
    item.schema = u"tavrine/v1"_qs;
    item.type = TavrineItemType::commandGroup;
    item.sourcePath = u"/home/ada/library/Ops/deploy.md"_qs;
    item.relativePath = u"Ops/deploy.md"_qs;
    item.name = u"D\u00e9ploiement \u65e5\u672c"_qs;
    item.description = u"Deploys the app, then checks it answers. "_qs.repeated(8);
    item.bugID = u"ABC-123"_qs;
    item.command = u"kubectl rollout restart deploy/app"_qs;
    item.commands = {TavrineCommand{u"0A1C1A3C-9D3E-4E52-8B1A-2C3D4E5F6A7B"_qs, u"Restart"_qs,
                                    u"kubectl rollout restart"_qs, u""_qs}};
    item.script = u"#!/bin/sh\necho \U0001F600\n"_qs;
    item.expectedOutput = u"ok"_qs;
    item.workaround = u""_qs;
    item.tags = QStringList{u"ops"_qs, u"k8s"_qs};
    item.topics = QStringList{u"Ops"_qs};
    item.notes =
        u"# Deploying\n\nA note long enough to be packed, with *emphasis* and `code`.\n"_qs.repeated(40);
    item.modifiedAt = 1714559400;
    const TavrineItem original = item;
    {
        const text::TextSlabs::Scope together;
        EntryTextPool pool;
        pool.shareTogether(item);
    }
    EXPECT_EQ(item, original);
    EXPECT_EQ(item.notes.toString(), original.notes.toString());
    EXPECT_EQ(item.sourcePath.toString(), u"/home/ada/library/Ops/deploy.md"_qs);
    EXPECT_EQ(item.id.toString(), u"6F1C1A3C-9D3E-4E52-8B1A-2C3D4E5F6A7B"_qs);
    EXPECT_EQ(item.commands.front().id.toString(), u"0A1C1A3C-9D3E-4E52-8B1A-2C3D4E5F6A7B"_qs);
    EXPECT_EQ(*item.bugID, u"ABC-123"_qs);
    EXPECT_FALSE(item.workaround.isNull());
    EXPECT_TRUE(item.resolution.isNull());
    EXPECT_FALSE(item.display.has_value());
}

} // namespace
