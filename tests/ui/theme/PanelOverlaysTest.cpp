/*
 * Checks the decorations painted over themed panels, partly as plain numbers and partly as pixels.
 * Petals and the medieval glow take a time and an animation flag, and their resting values must
 * not depend on the time. Corner ticks and marks are compared as geometry. The scroll edge and the
 * pixel trim are painted into an image, where the tests measure how much of a chosen rectangle is
 * covered. The trim test relies on order: it paints with the shipped bitmap first, then from a
 * copy of the resources without it.
 */
#include "ui/theme/PanelOverlays.h"
#include "ui/theme/ThemedBorder.h"

#include "ui/theme/UiTestSupport.h"

#include <gtest/gtest.h>

namespace tavrine {
namespace {

// The large time is passed with animation off, so these numbers hold only if it is ignored.
// Heights step evenly and wrap at the panel's height: 109.90, 219.80, then 329.70 - 300 = 29.70.
// Rotation is not wrapped at 360: petal 2 has 453.64, twice petal 1's 226.82.
TEST(FallingPetalsTest, StillPetalsRestAtTheirPhasePositions) {
    const auto petals = fallingPetals(QSizeF(500, 300), 123456.0, false);
    EXPECT_NEAR(petals[0].centre.x(), 40, 1e-9);
    EXPECT_NEAR(petals[0].centre.y(), 0, 1e-9);
    EXPECT_NEAR(petals[0].rotationDegrees, 0, 1e-9);
    EXPECT_TRUE(petals[0].pink);
    EXPECT_NEAR(petals[1].centre.x(), 395.35, 0.01);
    EXPECT_NEAR(petals[1].centre.y(), 109.90, 0.01);
    EXPECT_NEAR(petals[1].rotationDegrees, 226.82, 0.01);
    EXPECT_FALSE(petals[1].pink);
    EXPECT_NEAR(petals[2].centre.x(), 330.69, 0.01);
    EXPECT_NEAR(petals[2].centre.y(), 219.80, 0.01);
    EXPECT_NEAR(petals[2].rotationDegrees, 453.64, 0.01);
    EXPECT_FALSE(petals[2].pink);
    EXPECT_NEAR(petals[3].centre.x(), 136.04, 0.01);
    EXPECT_NEAR(petals[3].centre.y(), 29.70, 0.01);
    EXPECT_TRUE(petals[3].pink);
}

TEST(FallingPetalsTest, AnimatedPetalsFallThroughThePanelOnceEveryFewSeconds) {
    const QSizeF size(500, 300);
    for (double t : {0.0, 3.5, 1000.25, 7.9e8}) {
        for (const Petal& petal : fallingPetals(size, t, true)) {
            EXPECT_GE(petal.centre.y(), 0);
            EXPECT_LT(petal.centre.y(), size.height());
            EXPECT_GE(petal.centre.x(), 0.08 * size.width());
            EXPECT_LT(petal.centre.x(), 0.92 * size.width());
        }
    }
    // Petal 0 falls once every 7 seconds.
    const Petal early = fallingPetals(size, 1.5, true)[0];
    const Petal later = fallingPetals(size, 7.0 * 3 + 1.5, true)[0];
    EXPECT_NEAR(later.centre.x(), early.centre.x(), 1e-6);
    EXPECT_NEAR(later.centre.y(), early.centre.y(), 1e-6);
    // Holds only because petal 0 does not wrap between 1.5 s and 2.5 s; after a wrap y would start
    // again near 0.
    EXPECT_GT(fallingPetals(size, 2.5, true)[0].centre.y(), early.centre.y());
}

TEST(MedievalGlowTest, StillGlowsStayAtTheirRestingOpacity) {
    EXPECT_EQ(medievalFlicker(12345.6, false), 0.45);
    EXPECT_NEAR(medievalGlowOpacity(medievalFlicker(0, false)), 0.0825, 1e-12);
    for (double t : {0.0, 0.3, 1.7, 99.9}) {
        const double flicker = medievalFlicker(t, true);
        EXPECT_GE(flicker, 0);
        EXPECT_LE(flicker, 1);
    }
    // Both expected opacities fit 0.06 + 0.05 * flicker: 0.0825 at the resting 0.45 and 0.11 at
    // the peak of 1.
    EXPECT_NEAR(medievalGlowOpacity(1), 0.11, 1e-12);
    const auto centres = medievalGlowCentres(QRectF(0, 0, 500, 300));
    EXPECT_EQ(centres[0], QPointF(60, 278));
    EXPECT_EQ(centres[1], QPointF(440, 278));
}

TEST(ThemeBorderGeometryTest, BlueprintTicksLieInTheirOwnCorners) {
    const QPainterPath ticks = blueprintCornerTicks(QRectF(0, 0, 200, 100));
    ASSERT_EQ(ticks.elementCount(), 12);
    // A tick is three path elements, a move and two lines, so its corner is the middle one, at
    // tick * 3 + 1. Ticks run clockwise from the top left.
    auto corner = [&](int tick) {
        return QPointF(ticks.elementAt(tick * 3 + 1).x, ticks.elementAt(tick * 3 + 1).y);
    };
    EXPECT_NEAR(corner(0).x(), 3, 1e-9);
    EXPECT_NEAR(corner(0).y(), 3, 1e-9);
    EXPECT_NEAR(corner(1).x(), 197, 1e-9);
    EXPECT_NEAR(corner(1).y(), 3, 1e-9);
    EXPECT_NEAR(corner(2).x(), 197, 1e-9);
    EXPECT_NEAR(corner(2).y(), 97, 1e-9);
    EXPECT_NEAR(corner(3).x(), 3, 1e-9);
    EXPECT_NEAR(corner(3).y(), 97, 1e-9);
    // Each arm is 12 long and runs along the frame's edges, into the frame.
    EXPECT_NEAR(ticks.elementAt(3).x, 185, 1e-9); // top-trailing tick starts 12 left of its corner
    EXPECT_NEAR(ticks.elementAt(3).y, 3, 1e-9);
}

TEST(ThemeBorderGeometryTest, AsciiMarksSitOnTheOutlineTwoPointsIn) {
    // The right marks start at 200 - 2 - 6 = 192. The top marks span y from -7 to 6 and the bottom
    // ones 94 to 107, so they straddle the outline.
    const auto marks = asciiCornerMarkRects(QRectF(0, 0, 200, 100), QSizeF(6, 13));
    EXPECT_EQ(marks[0], QRectF(2, -7, 6, 13));
    EXPECT_EQ(marks[1], QRectF(192, -7, 6, 13));
    EXPECT_EQ(marks[2], QRectF(2, 94, 6, 13));
    EXPECT_EQ(marks[3], QRectF(192, 94, 6, 13));
}

TEST(MedievalScrollEdgeTest, TheCrestAppearsOnlyOnPanelsWiderThan420) {
    auto crestCoverage = [](int width) {
        const QImage image = testing::paintImage(QSize(width, 120), [&](QPainter& painter) {
            paintMedievalScrollEdgeOverlay(painter, QRectF(0, 0, width, 120));
        });
        // The crest's square, 5 below the top at the centre; the rules cover only the top 4 rows.
        return testing::coverage(image, QRect(width / 2 - 5, 8, 10, 10), 40);
    };
    // Integer division gives 210 for both widths, so the same square is sampled and only the width
    // limit can change the result.
    EXPECT_EQ(crestCoverage(420), 0);
    EXPECT_GT(crestCoverage(421), 0.2);
}

TEST(PixelTrimTest, TheStripSitsAtTheBottomAndVanishesWithItsBitmap) {
    auto paint = [] {
        return testing::paintImage(QSize(300, 100), [](QPainter& painter) {
            paintPixelRPGTrimOverlay(painter, QRectF(0, 0, 300, 100));
        });
    };
    const QImage drawn = paint();
    EXPECT_GT(testing::coverage(drawn, QRect(0, 83, 300, 16)), 0.9);
    EXPECT_EQ(testing::coverage(drawn, QRect(0, 0, 300, 81)), 0);
    // Bitmaps are kept once read, so the copy loses the strip before anything reads it.
    testing::TemporaryResources resources;
    ASSERT_TRUE(resources.remove(u"ThemeTextures/pixel-rpg-trim.png"_qs));
    // Also shows that the bitmap kept by the first paint is not reused for the copied folder.
    EXPECT_EQ(testing::coverage(paint(), QRect(0, 0, 300, 100)), 0);
}

} // namespace
} // namespace tavrine
