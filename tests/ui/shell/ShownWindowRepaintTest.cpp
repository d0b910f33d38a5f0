// A shown top-level window is painted again at each delay while a compositing manager runs, and not
// without one.

#include "ui/shell/ShownWindowRepaint.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace tavrine::testing {
namespace {

using namespace std::chrono_literals;

class CountingWindow : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// The paints the window gets from the end of its first paint on, over a time longer than the delays.
int paintsAfterShow(bool composited) {
    ShownWindowRepaint repaint([composited] { return composited; }, {30ms, 90ms});
    qApp->installEventFilter(&repaint);
    CountingWindow window;
    // Activation may repaint it too.
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.resize(120, 80);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window.paints > 0; }));
    const int first = window.paints;
    QTest::qWait(300);
    qApp->removeEventFilter(&repaint);
    return window.paints - first;
}

TEST(ShownWindowRepaintTest, AShownWindowIsPaintedAgainAtEachDelayWhileComposited) {
    EXPECT_EQ(paintsAfterShow(true), 2);
    EXPECT_EQ(paintsAfterShow(false), 0);
}

} // namespace
} // namespace tavrine::testing
