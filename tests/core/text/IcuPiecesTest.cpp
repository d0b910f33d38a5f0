/*
 * Runs icuPieces() over a table of texts, limits and cut rules, and compares the whole list of
 * pieces, so a gap, an overlap or a wrong order fails as well.
 */
#include "core/text/IcuPieces_p.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

using namespace tavrine::text;

namespace {

struct PiecesCase {
    // Also becomes the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    QString text;
    qsizetype limit;
    char32_t cutBefore; // 0: any character
    std::vector<IcuPiece> pieces;
};

void PrintTo(const PiecesCase& c, std::ostream* out) {
    *out << c.name;
}

class IcuPiecesTest : public ::testing::TestWithParam<PiecesCase> {};

TEST_P(IcuPiecesTest, CutsWhereAllowedWithinTheLimit) {
    const PiecesCase& c = GetParam();
    const auto mayCut = [&](char32_t character) { return c.cutBefore == 0 || character == c.cutBefore; };
    EXPECT_EQ(icuPieces(c.text, c.limit, mayCut), c.pieces);
}

const QString pair = QString::fromUcs4(U"\U0001F600");

// Pieces are start and length in UTF-16 units. In abXcdXef with limit 4 the cuts fall before each
// X, at 2 and 5, giving lengths 2, 3 and 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, IcuPiecesTest,
    ::testing::Values(
        PiecesCase{"empty", QString(), 4, 0, {}}, PiecesCase{"fits", u"abc"_qs, 3, 0, {{0, 3}}},
        PiecesCase{"atTheLimit", u"abcdef"_qs, 4, 0, {{0, 4}, {4, 2}}},
        PiecesCase{"neverInsideASurrogatePair", u"ab"_qs + pair + u"c"_qs, 3, 0, {{0, 2}, {2, 3}}},
        PiecesCase{"beforeAnAllowedCharacter", u"abXcdXef"_qs, 4, U'X', {{0, 2}, {2, 3}, {5, 3}}},
        PiecesCase{"beforeAnAllowedPair", u"ab"_qs + pair + u"c"_qs, 4, U'\U0001F600', {{0, 2}, {2, 3}}},
        PiecesCase{"atTheLimitWhenNothingInReachIsAllowed", u"abcdef"_qs, 4, U'X', {{0, 4}, {4, 2}}},
        PiecesCase{"aLimitBelowTwoKeepsPairsWhole", pair + pair, 1, 0, {{0, 2}, {2, 2}}}),
    [](const ::testing::TestParamInfo<PiecesCase>& row) { return std::string(row.param.name); });

} // namespace
