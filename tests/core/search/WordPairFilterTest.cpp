#include "core/search/private/WordPairFilter.h"
#include "core/text/FoldedSearch.h"

#include "QtPrinters.h"
#include "SearchTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace tavrine {
namespace {

bool mayHoldAll(const WordPairFilter& filter, const QString& query) {
    const std::vector<std::uint64_t> keys = WordPairFilter::pairKeys(text::foldForSearch(query));
    return std::all_of(keys.begin(), keys.end(), [&](std::uint64_t key) { return filter.mayHold(key); });
}

TEST(WordPairFilterTest, HoldsNeighbouringWordsOnly) {
    const WordPairFilter filter({text::foldForSearch(u"Memory deadlock in the kernel_ module"_qs),
                                 text::foldForSearch(u"R\u00e9sum\u00e9 upload"_qs)});
    const struct {
        const char16_t* query;
        bool held;
    } rows[] = {
        {u"memory deadlock", true},  {u"ory dead", true}, // a word's end and the next one's start
        {u"kernel module", true},                         // joiners at a word's end do not count
        {u"resume upload", true},                         // folded
        {u"deadlock memory", false},                      // the other way round
        {u"memory kernel", false},                        // not neighbours
        {u"deadlock upload", false},                      // in two texts
        {u"in the", true},                                // short words rule nothing out
        {u"deploy", true},                                // one word: no pair to look for
    };
    for (const auto& row : rows)
        EXPECT_EQ(mayHoldAll(filter, QString::fromUtf16(row.query)), row.held)
            << QString::fromUtf16(row.query).toStdString();
    EXPECT_TRUE(WordPairFilter().mayHold(12345)); // never built: holds everything
}

// Wherever the folded text holds the folded query, the filter must hold its pairs.
TEST(WordPairFilterTest, NeverRulesOutATextThatHoldsTheQuery) {
    const QStringList pieces = {u"deploy"_qs, u" "_qs,       u"roll"_qs, u"out"_qs,
                                u"-"_qs,      u"_"_qs,       u"."_qs,    u"D\u00e9"_qs,
                                u"\u00df"_qs, u"e\u0301"_qs, u"ab"_qs,   u"\u65e5"_qs};
    std::mt19937 random(3);
    int held = 0;
    for (int round = 0; round < 3000; ++round) {
        const QString text = text::foldForSearch(testing::randomText(pieces, random, 1, 16));
        if (text.isEmpty())
            continue;
        const WordPairFilter filter({text});
        for (int probe = 0; probe < 8; ++probe) {
            // A piece of the text itself, cut anywhere.
            const auto start = std::uniform_int_distribution<qsizetype>(0, text.size() - 1)(random);
            const auto length = std::uniform_int_distribution<qsizetype>(1, text.size() - start)(random);
            const QString query = text.mid(start, length);
            ++held;
            EXPECT_TRUE(mayHoldAll(filter, query)) << text.toStdString() << " / " << query.toStdString();
        }
    }
    EXPECT_GT(held, 500);
}

// Pair keys are hashes, so random keys stand for the pairs of other texts: whatever the number of
// pairs, few of them pass. A text given twice holds no more pairs and takes no more room.
TEST(WordPairFilterTest, LetsFewAbsentPairsThrough) {
    std::mt19937_64 random(11);
    for (const int words : {4, 30, 200, 3000}) {
        QString text;
        for (int i = 0; i < words; ++i)
            text += u"w%1 "_qs.arg(i, 4, 10, QChar(u'0'));
        const WordPairFilter filter({text});
        int passed = 0;
        for (int probe = 0; probe < 20000; ++probe)
            passed += filter.mayHold(random()) ? 1 : 0;
        EXPECT_LT(passed, 20000 * 2 / 100) << words << " words";
        EXPECT_EQ(WordPairFilter({text, text}).view().bits().size(), filter.view().bits().size());
    }
}

} // namespace
} // namespace tavrine
