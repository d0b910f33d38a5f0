// Arrow keys in the theme and font grids: Down goes to the card below, not to the next card.

#include "model/settings/GridMove.h"
#include "support/TableRows.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

// One call of gridMove and the answer it must give, where an empty target means the selection does
// not move. With 5 cards in 2 columns, Down from index 3 expects 4: the row below has no second
// card, so the last card is taken. A column count of 0 is expected to act like one column, so Down
// from 0 gives 1.
struct MoveCase {
    qsizetype index;
    qsizetype count;
    qsizetype columns;
    GridDirection direction;
    std::optional<qsizetype> target;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of MoveCase. The expected target is left out here, but a failing EXPECT_EQ
// prints it.
void PrintTo(const MoveCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "index", c.index, "count", c.count, "columns", c.columns, "direction",
                                  int(c.direction));
}

class GridMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(GridMoveTest, MovesToTheNeighbourInThatDirection) {
    const MoveCase& c = GetParam();
    EXPECT_EQ(gridMove(c.index, c.count, c.columns, c.direction), c.target);
}

constexpr auto left = GridDirection::left, right = GridDirection::right, up = GridDirection::up,
               down = GridDirection::down;
// A default-constructed optional is empty, so it compares equal to a result of no move.
constexpr std::optional<qsizetype> stays;

// Six themes in three columns; five fonts in two columns (a last row of one).
INSTANTIATE_TEST_SUITE_P(Moves, GridMoveTest,
                         ::testing::Values(MoveCase{0, 6, 3, down, 3}, MoveCase{1, 6, 3, down, 4},
                                           MoveCase{2, 6, 3, down, 5}, MoveCase{3, 6, 3, down, stays},
                                           MoveCase{4, 6, 3, up, 1}, MoveCase{1, 6, 3, up, stays},
                                           MoveCase{2, 6, 3, right, 3}, MoveCase{3, 6, 3, left, 2},
                                           MoveCase{0, 6, 3, left, stays}, MoveCase{5, 6, 3, right, stays},
                                           MoveCase{3, 5, 2, down, 4}, MoveCase{2, 5, 2, down, 4},
                                           MoveCase{4, 5, 2, down, stays}, MoveCase{4, 5, 2, up, 2},
                                           MoveCase{0, 3, 1, down, 1}, MoveCase{0, 6, 0, down, 1},
                                           MoveCase{0, 0, 3, down, stays}, MoveCase{7, 6, 3, up, stays}));

} // namespace
