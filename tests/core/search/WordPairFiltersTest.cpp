#include "core/search/private/WordPairFilters.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <random>

namespace tavrine {
namespace {

// A filter over `words` distinct words, each standing next to the following one.
WordPairFilter filterOfWords(int words, int seed) {
    QString text;
    for (int i = 0; i < words; ++i)
        text += u"word%1x%2 "_qs.arg(seed).arg(i);
    return WordPairFilter({text});
}

struct Table {
    WordPairFilters filters;
    std::vector<std::size_t> samples; // per slot, which sample it was last given
};

// Random edits on a table and on copies of it taken along the way read back as a plain list of the
// filters would, and no table keeps more dead bits than live ones.
TEST(WordPairFiltersTest, EditsAndCopiesReadBackAsAPlainList) {
    std::vector<WordPairFilter> samples = {WordPairFilter(), WordPairFilter({QString()})};
    for (const int words : {2, 5, 9, 40, 120, 400})
        for (int seed = 0; seed < 3; ++seed)
            samples.push_back(filterOfWords(words, seed));
    ASSERT_TRUE(samples[1].view().isBuilt() && samples[1].view().bits().empty()); // built, with no pairs

    std::mt19937 random(5);
    const auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    Table table;
    std::vector<Table> copies;
    const auto check = [&](const Table& checked, int step) {
        ASSERT_EQ(checked.filters.size(), checked.samples.size());
        std::size_t live = 0;
        for (std::size_t slot = 0; slot < checked.samples.size(); ++slot) {
            const WordPairFilter& expected = samples[checked.samples[slot]];
            ASSERT_TRUE(checked.filters[slot] == expected.view()) << "step " << step << ", slot " << slot;
            ASSERT_EQ(checked.filters[slot].mayHold(42), expected.mayHold(42));
            live += expected.view().bits().size();
        }
        EXPECT_LE(checked.filters.wordsHeld(), 2 * live) << "step " << step;
    };
    for (int step = 0; step < 6000; ++step) {
        const std::size_t action = pick(20);
        if (table.samples.empty() || action < 2) {
            table.filters.push_back();
            table.samples.push_back(0);
        } else if (action < 17) {
            const std::size_t slot = pick(table.samples.size());
            const std::size_t sample = pick(samples.size());
            table.filters.set(slot, samples[sample]);
            table.samples[slot] = sample;
        } else if (action < 19) {
            const std::size_t slot = pick(table.samples.size());
            table.filters.clear(slot);
            table.samples[slot] = 0;
        } else if (copies.size() < 4) {
            copies.push_back(table);
        }
        if (step % 500 == 0 || step == 5999) {
            check(table, step);
            for (const Table& copy : copies)
                check(copy, step);
        }
    }
    EXPECT_GT(table.samples.size(), 512u); // several runs
    EXPECT_EQ(copies.size(), 4u);
}

// Slot by slot replaced many times over, as a long session edits one entry after another: the
// table holds about what its live filters need.
TEST(WordPairFiltersTest, RepeatedEditsKeepOnlyLiveBits) {
    const WordPairFilter large = filterOfWords(300, 1);
    const WordPairFilter small = filterOfWords(4, 2);
    WordPairFilters filters;
    for (int slot = 0; slot < 600; ++slot) {
        filters.push_back();
        filters.set(static_cast<std::size_t>(slot), small);
    }
    filters.shrinkToFit();
    const std::size_t settled = filters.wordsHeld();
    for (int round = 0; round < 50; ++round) {
        for (std::size_t slot = 0; slot < 600; slot += 7) {
            const WordPairFilters before = filters; // as a store copies before each change
            filters.set(slot, large);
            filters.set(slot, small);
        }
    }
    EXPECT_LE(filters.wordsHeld(), 2 * settled);
    for (std::size_t slot = 0; slot < 600; ++slot)
        ASSERT_TRUE(filters[slot] == small.view()) << slot;
}

} // namespace
} // namespace tavrine
