// The bounded edit distances of the near-word scans against the plain Levenshtein distance over
// composed characters, on random words over a small alphabet with case, accents precomposed and
// combining, and a two-unit emoji.

#include "core/search/private/CharacterDistance.h"
#include "core/text/Text.h"

#include "QtPrinters.h"
#include "RandomText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace tavrine {
namespace {

// Levenshtein distance over characters; canonically equivalent characters are equal.
std::int64_t editDistance(QStringView a, QStringView b) {
    // Splitting into composed characters first makes both spellings of "é" one equal element, and
    // an emoji of two code units one element, so plain == is enough below.
    const std::vector<QString> rows = composedCharacters(a);
    const std::vector<QString> columns = composedCharacters(b);
    // Two rows are enough, because a cell needs only its left neighbour and the row above.
    std::vector<std::int64_t> previous(columns.size() + 1);
    std::vector<std::int64_t> current(columns.size() + 1);
    // Row 0: reaching the first j characters from nothing takes j insertions.
    for (size_t j = 0; j <= columns.size(); ++j)
        previous[j] = static_cast<std::int64_t>(j);
    for (size_t i = 1; i <= rows.size(); ++i) {
        // Column 0: reaching nothing from the first i characters takes i deletions.
        current[0] = static_cast<std::int64_t>(i);
        for (size_t j = 1; j <= columns.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                                   previous[j - 1] + (rows[i - 1] == columns[j - 1] ? 0 : 1)});
        std::swap(previous, current);
    }
    // The swap leaves the finished row in previous. When a is empty the loop never runs and row 0
    // answers: "" against "abc" gives 3.
    return previous[columns.size()];
}

TEST(CharacterDistanceTest, PlainDistanceCountsCharacters) {
    EXPECT_EQ(editDistance(u"deplyo", u"deploy"), 2);
    EXPECT_EQ(editDistance(u"", u"abc"), 3);
    EXPECT_EQ(editDistance(u"abc", u""), 3);
    EXPECT_EQ(editDistance(u"caf\u00e9", u"cafe\u0301"), 0);
    EXPECT_EQ(editDistance(u"\U0001F600a", u"a"), 1);
}

TEST(BoundedEditDistanceTest, Table) {
    struct Row {
        QString a;
        QString b;
        qsizetype budget;
        std::optional<qsizetype> expected;
    };
    // nullopt means the distance exceeds the budget: "deployment" needs four deletions to become
    // "deploy", more than the 2 allowed.
    const Row rows[] = {
        {u"deploy"_qs, u"deploi"_qs, 1, 1},
        {u"deploy"_qs, u"deploy"_qs, 1, 0},
        {u"deploy"_qs, u"xeploy"_qs, 1, 1},
        {u"deploy"_qs, u"depoly"_qs, 1, std::nullopt}, // a swap is two edits
        {u"deploy"_qs, u"depoly"_qs, 2, 2},
        {u"deploy"_qs, u"deplo"_qs, 1, 1},
        {u"deployment"_qs, u"deploy"_qs, 2, std::nullopt},
        {u"abcdef"_qs, u"uvwxyz"_qs, 2, std::nullopt},
        {u"caf\u00e9s"_qs, u"cafe\u0301s"_qs, 1, 0}, // composed and decomposed é are one character
        {u"caf\u00e9s"_qs, u"cafes"_qs, 1, 1},
        {u"\U0001F600ab"_qs, u"\U0001F601ab"_qs, 1, 1}, // one character, two code units
        {QString(), u"ab"_qs, 2, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE((row.a + u" / "_qs + row.b).toStdString());
        EXPECT_EQ(boundedCharacterDistance(row.a, row.b, row.budget), row.expected);
        // Distance is symmetric, so swapping the arguments must change neither the number nor the
        // refusal.
        EXPECT_EQ(boundedCharacterDistance(row.b, row.a, row.budget), row.expected);
    }
}

TEST(CharacterDistanceTest, BoundedDistancesAgreeWithThePlainOne) {
    const QStringList letters{u"a"_qs,      u"b"_qs,       u"c"_qs, u"d"_qs,
                              u"\u00e9"_qs, u"e\u0301"_qs, u"e"_qs, u"\U0001F600"_qs};
    const QStringList asciiLetters{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs, u"f"_qs};
    std::mt19937 random(17);
    int near = 0;
    for (int round = 0; round < 20000; ++round) {
        // Even rounds mix in accents and emoji; odd rounds stay in ASCII, which keeps the
        // isNearAscii branch below well exercised.
        const QStringList& alphabet = round % 2 == 0 ? letters : asciiLetters;
        const QString token = testing::randomText(alphabet, random, 1, 8);
        // The word may be empty while the token may not, so the empty range is compared as well.
        const QString word = testing::randomText(alphabet, random, 0, 9);
        const std::int64_t distance = editDistance(token, word);
        SCOPED_TRACE((token + u" / "_qs + word).toStdString());
        for (const qsizetype budget : {0, 1, 2}) {
            const std::optional<qsizetype> expected =
                distance <= budget ? std::optional<qsizetype>(distance) : std::nullopt;
            EXPECT_EQ(boundedCharacterDistance(token, word, budget), expected);
        }
        const NearWord prepared(token);
        // The allowance comes from the prepared token itself, so this checks that isNear applies
        // its own limit to the true distance, not which limit it picks.
        const bool expected = distance <= prepared.allowance();
        near += expected ? 1 : 0;
        EXPECT_EQ(prepared.isNear(word), expected);
        if (text::isAscii(word)) {
            // Compared where it stands in a longer text, lower-cased.
            const QString text = u"x "_qs + word.toUpper() + u" y"_qs;
            std::vector<qsizetype> rows;
            // "x " puts the word at offset 2, and upper-casing ASCII keeps its length, so a
            // three-letter word lies at {2, 5}. The surrounding text must not affect the answer.
            EXPECT_EQ(prepared.isNearAscii(text, {2, 2 + word.size()}, rows), expected);
        }
    }
    // Nearly all random pairs could be far apart, and the checks would then prove little about
    // near words; this demands enough of them.
    EXPECT_GT(near, 500);
}

} // namespace
} // namespace tavrine
