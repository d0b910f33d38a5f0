/*
 * Pins down the radii, widths and heights that themed surfaces use, and the shape helpers that
 * turn them into paths and pens. The theme part feeds each preset's tokens to the geometry
 * functions and compares the results with fixed numbers, so a change to a preset's tokens can fail
 * here as well as a change to a formula. The shape part needs no theme: it probes paths with
 * single points and reads back pen settings.
 */
#include "ui/theme/ThemeGeometry.h"
#include "core/appearance/AppearanceTestSupport.h"
#include "support/TableRows.h"
#include "ui/theme/Shapes.h"

#include <gtest/gtest.h>

namespace tavrine {
namespace {

using namespace ThemeGeometry;

ThemeTokens tokensOf(AppThemePreset preset) {
    return AppThemeResolver::tokens(preset);
}

TEST(ThemeGeometryTest, GlassPanelRadiusIsCappedByTheThemeAndNeverBelowSix) {
    // The requested radius is limited from above by the theme and then from below by 6: 30 becomes
    // 22 on glass, 14 becomes 8 in pixel art, and 2 becomes 6.
    EXPECT_EQ(glassPanelRadius(30, tokensOf(AppThemePreset::nativeGlass)), 22);
    EXPECT_EQ(glassPanelRadius(14, tokensOf(AppThemePreset::nativeGlass)), 14);
    EXPECT_EQ(glassPanelRadius(14, tokensOf(AppThemePreset::pixelArt)), 8);
    EXPECT_EQ(glassPanelRadius(2, tokensOf(AppThemePreset::blueprintLab)), 6);
    EXPECT_EQ(glassPanelBorderWidth(AppThemePreset::pixelArt), 1.5);
    EXPECT_EQ(glassPanelBorderWidth(AppThemePreset::terminalAscii), 1);
}

// Rows fill these fields by position, so a new or moved field means changing every row of the
// suite below.
struct SurfaceRadii {
    AppThemePreset preset;
    qreal searchInput, capsule, compactCapsule, overlayChrome, railHeight, railPadding;
};

// GoogleTest finds this by argument type and uses it to describe a failing row; without it the row
// would be printed as raw bytes.
void PrintTo(const SurfaceRadii& c, std::ostream* out) {
    tavrine::testing::printFields(out, "preset", c.preset);
}

class SurfaceRadiusTest : public ::testing::TestWithParam<SurfaceRadii> {};

TEST_P(SurfaceRadiusTest, FollowTheTokensWithTheirFloors) {
    const SurfaceRadii& row = GetParam();
    const ThemeTokens tokens = tokensOf(row.preset);
    EXPECT_EQ(searchInputRadius(tokens), row.searchInput);
    EXPECT_EQ(commandCapsuleRadius(tokens, false), row.capsule);
    EXPECT_EQ(commandCapsuleRadius(tokens, true), row.compactCapsule);
    EXPECT_EQ(overlayChromeRadius(tokens), row.overlayChrome);
    EXPECT_EQ(artworkRailHeight(row.preset), row.railHeight);
    EXPECT_EQ(artworkRailTopPadding(row.preset), row.railPadding);
}

// Terminal, pixel art and blueprint share the compact radius 4 and the overlay radius 12 although
// their search radii are 6, 6 and 8. Only pixel art has padding above its rail.
INSTANTIATE_TEST_SUITE_P(EveryTheme, SurfaceRadiusTest,
                         ::testing::Values(SurfaceRadii{AppThemePreset::nativeGlass, 13, 13, 9, 20, 90, 0},
                                           SurfaceRadii{AppThemePreset::terminalAscii, 6, 6, 4, 12, 90, 0},
                                           SurfaceRadii{AppThemePreset::medievalScroll, 13, 13, 9, 18, 50, 0},
                                           SurfaceRadii{AppThemePreset::pixelArt, 6, 5, 4, 12, 72, 6},
                                           SurfaceRadii{AppThemePreset::blueprintLab, 8, 8, 4, 12, 90, 0},
                                           SurfaceRadii{AppThemePreset::sakuraArchive, 14, 14, 10, 18, 90,
                                                        0}));

// The numbers fit an inset with a floor: pixel box max(1, r - 2), medieval max(4, r - 3),
// blueprint max(2, r - 3) and sakura max(6, r - 5). Each function is tried on both sides, for
// example 5 - 3 = 2 is raised to 4, while 13 - 3 = 10 stays.
TEST(ThemeGeometryTest, InnerFrameRadiiKeepTheirFloors) {
    EXPECT_EQ(pixelBoxInnerRadius(1), 1);
    EXPECT_EQ(pixelBoxInnerRadius(2), 1);
    EXPECT_EQ(pixelBoxInnerRadius(8), 6);
    EXPECT_EQ(medievalInkInnerRadius(5), 4);
    EXPECT_EQ(medievalInkInnerRadius(13), 10);
    EXPECT_EQ(blueprintInnerRadius(3), 2);
    EXPECT_EQ(blueprintInnerRadius(8), 5);
    EXPECT_EQ(sakuraInnerRadius(8), 6);
    EXPECT_EQ(sakuraInnerRadius(14), 9);
}

TEST(ShapesTest, RadiusIsClampedToHalfTheShorterSide) {
    // Half of the shorter side, 24, is 12, so any larger radius gives that; a negative radius
    // counts as square corners.
    EXPECT_EQ(effectiveCornerRadius(QRectF(0, 0, 100, 24), 999), 12);
    EXPECT_EQ(effectiveCornerRadius(QRectF(0, 0, 100, 24), 6), 6);
    EXPECT_EQ(effectiveCornerRadius(QRectF(0, 0, 100, 24), -3), 0);
}

TEST(ShapesTest, ContinuousRectFillsItsRectangleAndRoundsItsCorners) {
    const QRectF rect(10, 20, 200, 100);
    const QPainterPath path = continuousRoundedRect(rect, 20);
    EXPECT_NEAR(path.boundingRect().left(), rect.left(), 1e-9);
    EXPECT_NEAR(path.boundingRect().right(), rect.right(), 1e-9);
    EXPECT_NEAR(path.boundingRect().top(), rect.top(), 1e-9);
    EXPECT_NEAR(path.boundingRect().bottom(), rect.bottom(), 1e-9);
    // The corner point is outside; the edge midpoints and the centre are inside.
    EXPECT_FALSE(path.contains(rect.topLeft() + QPointF(1, 1)));
    EXPECT_TRUE(path.contains(QPointF(rect.center().x(), rect.top() + 0.5)));
    EXPECT_TRUE(path.contains(rect.center()));
    // The eased corner starts 1.528 r along each edge, beyond where a circular corner would.
    EXPECT_TRUE(path.contains(QPointF(rect.left() + 20 * continuousCornerReach + 0.5, rect.top() + 0.2)));
    // It is symmetric: the point mirrored through the centre agrees.
    for (const QPointF probe : {QPointF(14, 25), QPointF(25, 22), QPointF(18, 30)}) {
        // The centre is (110, 70), so (14, 25) is mirrored to (220 - 14, 140 - 25) = (206, 115).
        const QPointF mirrored = rect.center() * 2 - probe;
        EXPECT_EQ(path.contains(probe), path.contains(mirrored)) << probe.x() << "," << probe.y();
    }
}

TEST(ShapesTest, AHugeRadiusMakesACapsule) {
    const QRectF rect(0, 0, 120, 30);
    // The radius is cut to 15, half the height. The probe (4, 5) is the sensitive one: it lies
    // about 14.9 from (15, 15), only just inside a round end of radius 15.
    const QPainterPath path = continuousRoundedRect(rect, 999);
    const QPainterPath reference = capsule(rect);
    for (const QPointF probe :
         {QPointF(2, 15), QPointF(4, 5), QPointF(15, 1), QPointF(60, 1), QPointF(118, 15)})
        EXPECT_EQ(path.contains(probe), reference.contains(probe)) << probe.x() << "," << probe.y();
}

TEST(ShapesTest, InnerStrokeFollowsAnInsetShapeWithAReducedRadius) {
    // The rectangle shrinks by half the stroke width on each side, so a pen of width 2 centred on
    // it stays inside the original. The radius shrinks by the same 1 and stops at 0.
    EXPECT_EQ(innerStrokeRect(QRectF(0, 0, 100, 40), 2), QRectF(1, 1, 98, 38));
    EXPECT_EQ(innerStrokeRadius(10, 2), 9);
    EXPECT_EQ(innerStrokeRadius(0.5, 2), 0);
    // Dashes are given in points; Qt wants them in multiples of the pen width.
    const QPen pen = strokePen(Qt::black, StrokeStyle::inner(2).dashed({5, 4}));
    EXPECT_EQ(pen.dashPattern(), (QVector<qreal>{2.5, 2}));
    // These differ from Qt's default pen, which has square caps and bevel joins. Square caps would
    // lengthen each dash by half the pen width at both ends and narrow the gaps.
    EXPECT_EQ(pen.capStyle(), Qt::FlatCap);
    EXPECT_EQ(pen.joinStyle(), Qt::MiterJoin);
    EXPECT_EQ(pen.miterLimit(), 10);
}

} // namespace
} // namespace tavrine
