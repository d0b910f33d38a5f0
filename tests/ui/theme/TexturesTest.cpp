/*
 * Checks the line paths behind the panel textures by their coordinates, without painting them.
 * Most tests reduce a path to the points where its segments start, which shows how many lines
 * there are, where they lie and in what order. Single elements are read where an end point
 * matters.
 */
#include "ui/theme/Textures.h"

#include <gtest/gtest.h>

#include <set>

namespace tavrine {
namespace {

// The start points of a path's line segments.
std::vector<QPointF> starts(const QPainterPath& path) {
    std::vector<QPointF> points;
    // Only moves count, so a trace of several joined lines gives one point.
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i).isMoveTo())
            points.emplace_back(path.elementAt(i).x, path.elementAt(i).y);
    return points;
}

TEST(TexturesTest, ScanlinesStartAtZeroAndStopBeforeTheFarEdge) {
    const std::vector<QPointF> lines = starts(scanlinePath(QSizeF(320, 100), 7));
    // Steps of 7 in a height of 100 give 0 to 14 * 7 = 98, which is 15 lines.
    ASSERT_EQ(lines.size(), 15u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], QPointF(0, 7.0 * double(i)));
    EXPECT_EQ(lines.back().y(), 98);
}

TEST(TexturesTest, GridDrawsVerticalsThenHorizontalsNeverOnTheFarEdge) {
    const std::vector<QPointF> lines = starts(gridPath(QSizeF(24, 24), 12));
    EXPECT_EQ(lines, (std::vector<QPointF>{{0, 0}, {12, 0}, {0, 0}, {0, 12}}));
    const QPainterPath path = gridPath(QSizeF(24, 24), 12);
    EXPECT_EQ(path.elementAt(1).x, 0);
    EXPECT_EQ(path.elementAt(1).y, 24); // a vertical runs the full height
}

TEST(TexturesTest, AStepThatIsNotPositiveDrawsNothingInsteadOfLoopingForever) {
    EXPECT_TRUE(scanlinePath(QSizeF(100, 100), 0).isEmpty());
    EXPECT_TRUE(gridPath(QSizeF(100, 100), -12).isEmpty());
    // NaN fails every ordered comparison, so a guard written as step <= 0 would let it through.
    EXPECT_TRUE(gridPath(QSizeF(100, 100), std::numeric_limits<qreal>::quiet_NaN()).isEmpty());
}

TEST(TexturesTest, TracesScaleWithTheArea) {
    const QPainterPath path = schematicTracePath(QSizeF(500, 300));
    const std::vector<QPointF> traceStarts = starts(path);
    ASSERT_EQ(traceStarts.size(), 3u);
    // The points are fractions of the area: (0.08 * 500, 0.22 * 300) is (40, 66).
    EXPECT_EQ(traceStarts[0], QPointF(40, 66));
    EXPECT_EQ(traceStarts[1], QPointF(310, 42));
    EXPECT_EQ(traceStarts[2], QPointF(50, 234));
    EXPECT_EQ(path.elementCount(), 12); // three moves and nine lines
    EXPECT_EQ(QPointF(path.elementAt(3).x, path.elementAt(3).y), QPointF(260, 102));
}

} // namespace
} // namespace tavrine
