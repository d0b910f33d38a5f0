/*
 * Drives the search panel's controller through showing, fading, closing and dragging, then the
 * shell object that creates such controllers on demand. The fixture hands the controller a factory
 * for a probe view and keeps a plain pointer to that view, so a test can fire its close action or
 * count the presses that got through. Fades advance only while the event loop runs, so tests
 * either wait for opacity or visibility to change, or turn reduced motion on and check at once.
 * That setting is shared by the whole process and is put back after use.
 */
#include "ui/shell/SearchPanelController.h"
#include "support/TableRows.h"
#include "ui/shell/ShellWindows.h"
#include "ui/shell/WindowPlacement.h"
#include "ui/theme/MotionSettings.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace tavrine {
namespace {

// Stands in for the panel's view: counts the presses that reach it and keeps the close action.
class ProbeView : public QWidget {
public:
    int presses = 0;
    // Hides QWidget::close, so view_->close() in the tests runs this stored action and leaves the
    // widget itself alone.
    std::function<void()> close;

protected:
    // Does not call the base class, which would ignore the event and pass it on to the parent; the
    // press ends here and counts once.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class SearchPanelControllerTest : public ::testing::Test {
protected:
    // Reset on both sides of a test, so one that turns reduced motion on cannot change the fades
    // of the next.
    void SetUp() override { MotionSettings::setReduceMotion(false); }
    void TearDown() override { MotionSettings::setReduceMotion(false); }

    // The factory passes ownership of the view to its caller and leaves view_ pointing at it. Each
    // further controller's factory call redirects view_ to the newer view. An empty closeAction
    // stands for a panel without a model.
    std::unique_ptr<SearchPanelController> makeController(std::function<void()> closeAction = {}) {
        return std::make_unique<SearchPanelController>(
            [this](std::function<void()> close) {
                auto view = std::make_unique<ProbeView>();
                view->close = std::move(close);
                view_ = view.get();
                return view;
            },
            std::move(closeAction), nullptr);
    }

    // Runs the event loop while waiting, which lets the fade-out advance; false means the panel
    // was still visible after two seconds.
    static bool waitUntilHidden(SearchPanelController& controller) {
        return QTest::qWaitFor([&] { return !controller.panel().isVisible(); }, 2000);
    }

    // Not owned: it is usable only while the controller whose factory made the view is alive.
    ProbeView* view_ = nullptr;
};

TEST_F(SearchPanelControllerTest, PanelIsAFramelessTranslucentWindowNearTheTopOfTheScreen) {
    auto controller = makeController();
    FloatingSearchPanel& panel = controller->panel();
    const Qt::WindowFlags flags = panel.windowFlags();
    EXPECT_TRUE(panel.isWindow());
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(panel.size(), QSize(760, 520));
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(panel.minimumSize(), panel.maximumSize());

    controller->show();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(controller->isPanelVisible());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel.pos(), searchPanelOrigin(available, QSize(760, 520)));
    EXPECT_EQ(view_->parentWidget(), &panel);
    EXPECT_EQ(view_->geometry(), panel.rect());
}

TEST_F(SearchPanelControllerTest, FadesInToFullOpacityAndHidesAtFullOpacity) {
    auto controller = makeController();
    controller->show();
    // Read before the event loop turns again, while the fade has hardly begun.
    EXPECT_LT(controller->panel().windowOpacity(), 0.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->panel().windowOpacity() == 1.0; }, 2000));

    controller->animateOut();
    EXPECT_TRUE(controller->isFadingOut());
    EXPECT_FALSE(controller->isPanelVisible()); // on its way out, the panel counts as closed
    EXPECT_TRUE(controller->panel().isVisible());
    ASSERT_TRUE(waitUntilHidden(*controller));
    // Opacity is back at full once the panel is hidden, not left at the fade's last value.
    EXPECT_EQ(controller->panel().windowOpacity(), 1.0);
    EXPECT_FALSE(controller->isFadingOut());
}

TEST_F(SearchPanelControllerTest, ShowingDuringTheFadeOutKeepsThePanel) {
    auto controller = makeController();
    controller->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->panel().windowOpacity() == 1.0; }, 2000));

    controller->animateOut();
    // Has to stay shorter than fadeOutDuration, or the panel would be hidden already and the next
    // assertion would fail.
    QTest::qWait(40); // part of the way out
    ASSERT_TRUE(controller->isFadingOut());
    controller->show();
    EXPECT_FALSE(controller->isFadingOut());
    EXPECT_TRUE(controller->isPanelVisible());

    // Well past the moment the fade-out would have hidden it.
    QTest::qWait(static_cast<int>(SearchPanelController::fadeOutDuration.count()) * 3);
    EXPECT_TRUE(controller->panel().isVisible());
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_EQ(controller->panel().windowOpacity(), 1.0);
}

TEST_F(SearchPanelControllerTest, ShowingAVisiblePanelOnlyRaisesIt) {
    auto controller = makeController();
    int shown = 0;
    // Counts the signal, so a second show that announced itself again would give 2.
    QObject::connect(controller.get(), &SearchPanelController::shown, [&] { ++shown; });
    controller->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->panel().windowOpacity() == 1.0; }, 2000));
    controller->show();
    EXPECT_EQ(controller->panel().windowOpacity(), 1.0); // no second fade from 0
    EXPECT_EQ(shown, 1);
}

TEST_F(SearchPanelControllerTest, WithReducedMotionThePanelComesAndGoesAtOnce) {
    MotionSettings::setReduceMotion(true);
    auto controller = makeController();
    controller->show();
    EXPECT_TRUE(controller->panel().isVisible());
    EXPECT_EQ(controller->panel().windowOpacity(), 1.0);

    // No event loop turn follows, so the checks below pass only if the panel hides within this
    // call.
    controller->animateOut();
    EXPECT_FALSE(controller->panel().isVisible());
    EXPECT_FALSE(controller->isFadingOut());
    EXPECT_EQ(controller->panel().windowOpacity(), 1.0);
}

TEST_F(SearchPanelControllerTest, TheViewsCloseActionRunsTheModelsClose) {
    int closes = 0;
    auto controller = makeController([&] { ++closes; });
    controller->show();
    view_->close();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(controller->panel().isVisible()); // hiding is the model's to ask for

    // Without a model's action the close animates the panel out itself.
    MotionSettings::setReduceMotion(true);
    // From here view_ is the view of this controller, no longer that of the first.
    auto plain = makeController();
    plain->show();
    view_->close();
    EXPECT_FALSE(plain->panel().isVisible());
}

TEST_F(SearchPanelControllerTest, AnimatingOutAHiddenPanelDoesNothing) {
    auto controller = makeController();
    int hidden = 0;
    QObject::connect(controller.get(), &SearchPanelController::hidden, [&] { ++hidden; });
    controller->animateOut();
    EXPECT_FALSE(controller->isFadingOut());
    EXPECT_EQ(hidden, 0);
}

struct BandCase {
    QPoint point;
    bool moves;
};

// GoogleTest finds this by argument lookup and names a failing point by its coordinates.
void PrintTo(const BandCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "x", c.point.x(), "y", c.point.y());
}

class DragBandTest : public ::testing::TestWithParam<BandCase> {};

TEST_P(DragBandTest, PressesWithinEighteenPixelsOfAnEdgeMoveTheWindow) {
    EXPECT_EQ(FloatingSearchPanel::isInDragBand(GetParam().point, QSize(760, 520)), GetParam().moves);
}

// Values on both sides of each border for a 760 by 520 panel. Across, 17 is in the band and 18 is
// not; on the far side 760 - 18 = 742 is in and 741 is not. Down, the same holds for 17 and 18,
// and for 520 - 18 = 502 against 501.
INSTANTIATE_TEST_SUITE_P(Points, DragBandTest,
                         ::testing::Values(BandCase{{5, 200}, true}, BandCase{{17, 200}, true},
                                           BandCase{{18, 200}, false}, BandCase{{200, 200}, false},
                                           BandCase{{741, 200}, false}, BandCase{{742, 200}, true},
                                           BandCase{{380, 17}, true}, BandCase{{380, 18}, false},
                                           BandCase{{380, 501}, false}, BandCase{{380, 502}, true}));

TEST_F(SearchPanelControllerTest, APressInTheBandDragsTheWindowAndNeverReachesTheView) {
    MotionSettings::setReduceMotion(true);
    auto controller = makeController();
    controller->show();
    // The native window exists once the panel has been shown. Events sent to it take the
    // application's usual route to a widget, so the panel can claim a press before the view sees
    // it.
    QWindow* window = controller->panel().windowHandle();
    ASSERT_NE(window, nullptr);

    // Well inside the band's inner border on both axes, so the view receives this press: the
    // control for the one that follows.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(view_->presses, 1);

    const QPoint before = controller->panel().pos();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(5, 200));
    EXPECT_EQ(view_->presses, 1);
    // From (5, 200) to (45, 230) the pointer travels 40 across and 30 down, and the window has to
    // move by the same amount.
    QTest::mouseMove(window, QPoint(45, 230));
    EXPECT_EQ(controller->panel().pos(), before + QPoint(40, 30));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(5, 200));
    EXPECT_EQ(view_->presses, 1);
}

TEST(ShellWindowsTest, ControllersAreCreatedOnFirstUseAndKept) {
    // This test runs without the fixture, so it sets and restores the setting itself; with it on,
    // hiding takes effect at once and needs no wait.
    MotionSettings::setReduceMotion(true);
    ShellWindows windows;
    EXPECT_FALSE(windows.isSearchPanelVisible());
    EXPECT_EQ(windows.existingSearchPanel(), nullptr);
    windows.hideSearchPanel(); // nothing to hide, nothing created
    EXPECT_EQ(windows.existingSearchPanel(), nullptr);

    windows.presentSearchPanel();
    SearchPanelController* first = windows.existingSearchPanel();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(windows.isSearchPanelVisible());
    windows.hideSearchPanel();
    EXPECT_FALSE(windows.isSearchPanelVisible());
    windows.presentSearchPanel();
    EXPECT_EQ(windows.existingSearchPanel(), first);

    windows.showSettingsWindow();
    QWidget* settings = windows.settings().window();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->windowTitle(), u"tavrine Settings"_qs);
    EXPECT_EQ(settings->size(), QSize(640, 780));
    EXPECT_EQ(settings->minimumSize(), settings->maximumSize()); // not resizable
    EXPECT_FALSE(settings->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(settings->isVisible());

    // Closing only hides the window; the pointer stays good for the steps below.
    settings->close();
    EXPECT_FALSE(settings->isVisible());
    // Puts the hidden window in the corner, so the position check below can tell centring on every
    // show from a place merely remembered.
    settings->move(0, 0);
    windows.showSettingsWindow();
    EXPECT_EQ(windows.settings().window(), settings); // kept, not rebuilt
    EXPECT_TRUE(settings->isVisible());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Compares the outer frame, title bar and borders included, since that is the size the
    // centring is worked out from.
    EXPECT_EQ(settings->frameGeometry().topLeft(),
              centredOrigin(available, settings->frameGeometry().size()));
    MotionSettings::setReduceMotion(false);
}

} // namespace
} // namespace tavrine
