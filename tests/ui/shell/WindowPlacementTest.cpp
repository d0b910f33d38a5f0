#include "ui/shell/WindowPlacement.h"

#include <gtest/gtest.h>

namespace tavrine {
namespace {

struct PlacementCase {
    const char* name;
    QRect available;
    QPoint panelOrigin;
    QPoint settingsOrigin;
};

void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(WindowPlacementTest, PanelHangsBelowTheTopCentredAndSettingsSitsInTheMiddle) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(searchPanelOrigin(c.available, QSize(760, 520)), c.panelOrigin);
    EXPECT_EQ(centredOrigin(c.available, QSize(640, 780)), c.settingsOrigin);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowPlacementTest,
    ::testing::Values(
        PlacementCase{"FullHd", QRect(0, 0, 1920, 1080), QPoint(580, 96), QPoint(640, 150)},
        PlacementCase{"TopBar", QRect(0, 27, 1920, 1053), QPoint(580, 123), QPoint(640, 163)},
        PlacementCase{"SecondScreenRight", QRect(1920, 0, 1280, 800), QPoint(2180, 96), QPoint(2240, 10)},
        PlacementCase{"ScreenAbove", QRect(0, -1080, 1920, 1080), QPoint(580, -984), QPoint(640, -930)},
        // Too low for the margin: the panel rises until its bottom edge meets the area's.
        PlacementCase{"Short", QRect(0, 0, 800, 600), QPoint(20, 80), QPoint(80, 0)},
        // Too small for the window: it keeps to the area's top-left corner.
        PlacementCase{"Tiny", QRect(100, 50, 640, 480), QPoint(100, 50), QPoint(100, 50)}),
    [](const auto& tested) { return std::string(tested.param.name); });

} // namespace
} // namespace tavrine
