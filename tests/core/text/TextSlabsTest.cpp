#include "core/text/TextSlabs.h"

#include "core/text/CompactText.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

using namespace tavrine;
using text::TextSlabs;

namespace {

std::uintptr_t slabOf(const void* memory) {
    return reinterpret_cast<std::uintptr_t>(memory) / TextSlabs::slabBytes;
}

// Texts of every form a block can take, short and long, packed and not.
QStringList everyForm() {
    return {
        u""_qs,
        u"docker"_qs,
        u"Caf\u00e9 cr\u00e8me"_qs,
        u"\u65e5\u672c\u8a9e"_qs,
        u"\U0001F600 and \u00e9"_qs,
        u"6F1C1A3C-9D3E-4E52-8B1A-2C3D4E5F6A7B"_qs,
        u"a line of a note that is long enough to be packed, and a line of a note again. "_qs.repeated(20),
        u"\u00e9t\u00e9 \u65e5\u672c "_qs.repeated(200),
        QString(u"x"_qs).repeated(int(TextSlabs::largestBlock) * 2)};
}

} // namespace

// A text kept in a slab reads back as the same units as one kept by the allocator, and its copies too.
TEST(TextSlabsTest, TextsMadeTogetherReadBackTheSame) {
    std::vector<CompactText> together;
    {
        const TextSlabs::Scope scope;
        for (const QString& text : everyForm())
            together.emplace_back(text);
    }
    const QStringList texts = everyForm();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const CompactText alone(texts[i]);
        const CompactText copy = together[std::size_t(i)];
        EXPECT_EQ(together[std::size_t(i)].toString(), texts[i]) << i;
        EXPECT_EQ(copy.toString(), texts[i]) << i;
        EXPECT_TRUE(copy == alone) << i;
    }
    const CompactText joined = CompactText::joined(together[1], together[1]);
    EXPECT_EQ(joined.toString(), u"dockerdocker"_qs);
}

TEST(TextSlabsTest, OnlyAThreadInsideAScopeAndOnlySmallBlocksUseSlabs) {
    void* outside = TextSlabs::allocate(64);
    EXPECT_FALSE(TextSlabs::inSlab(outside));
    void* inside = nullptr;
    void* large = nullptr;
    void* onAnotherThread = nullptr;
    {
        const TextSlabs::Scope scope;
        { const TextSlabs::Scope nested; }
        inside = TextSlabs::allocate(64);
        large = TextSlabs::allocate(TextSlabs::largestBlock + 1);
        std::thread([&] { onAnotherThread = TextSlabs::allocate(64); }).join();
    }
    EXPECT_TRUE(TextSlabs::inSlab(inside)) << "a nested scope's end leaves the outer one's slab open";
    EXPECT_FALSE(TextSlabs::inSlab(large));
    EXPECT_FALSE(TextSlabs::inSlab(onAnotherThread)) << "a scope is its thread's";
    for (void* memory : {outside, inside, large, onAnotherThread})
        TextSlabs::release(memory);
}

// Each scope starts its own slab, so that one import's texts never share a slab with the next one's, and
// a slab goes back when its last block goes, on whichever thread frees it.
TEST(TextSlabsTest, ASlabGoesWhenTheLastOfItsBlocksGoes) {
    const std::size_t before = TextSlabs::slabsInUse();
    std::vector<void*> first;
    std::vector<void*> second;
    {
        const TextSlabs::Scope scope;
        for (int i = 0; i < 100; ++i)
            first.push_back(TextSlabs::allocate(40));
    }
    {
        const TextSlabs::Scope scope;
        second.push_back(TextSlabs::allocate(40));
    }
    EXPECT_EQ(slabOf(first.front()), slabOf(first.back()));
    EXPECT_NE(slabOf(first.back()), slabOf(second.front()));
    EXPECT_EQ(TextSlabs::slabsInUse(), before + 2);

    // All but one of the first: its slab stays.
    for (std::size_t i = 1; i < first.size(); ++i)
        TextSlabs::release(first[i]);
    EXPECT_EQ(TextSlabs::slabsInUse(), before + 2);
    std::thread([&] { TextSlabs::release(first.front()); }).join();
    EXPECT_EQ(TextSlabs::slabsInUse(), before + 1);
    TextSlabs::release(second.front());
    EXPECT_EQ(TextSlabs::slabsInUse(), before);
}

// Blocks that fill a slab go on in a new one; every one of them is writable to its last byte.
TEST(TextSlabsTest, AFullSlabGoesOnInANewOne) {
    const std::size_t before = TextSlabs::slabsInUse();
    std::vector<char*> blocks;
    {
        const TextSlabs::Scope scope;
        for (std::size_t made = 0; made < 3 * TextSlabs::slabBytes; made += 1000) {
            auto* block = static_cast<char*>(TextSlabs::allocate(1000));
            std::fill(block, block + 1000, char(blocks.size()));
            blocks.push_back(block);
        }
    }
    EXPECT_GE(TextSlabs::slabsInUse(), before + 3);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i][0], char(i));
        EXPECT_EQ(blocks[i][999], char(i));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i]) % 8, 0u);
    }
    for (char* block : blocks)
        TextSlabs::release(block);
    EXPECT_EQ(TextSlabs::slabsInUse(), before);
}
