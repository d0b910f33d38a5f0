// Activation on an X server without a window manager (this program runs under tests/support/with-xvfb):
// nothing but the program itself gives a window the focus there.

#include "ui/shell/WindowActivator.h"
#include "ui/shell/X11Connection.h"

#include "support/FocusedKeys.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace tavrine {
namespace {

// A busy program reads that its window is mapped only later; keys typed at once already go to it.
TEST(WindowActivatorX11Test, AShownWindowTakesTheKeysTypedBeforeTheProgramReadsItsMapping) {
    if (!x11::connection())
        GTEST_SKIP() << "not on an X server";
    if (x11::windowManagerPresent())
        GTEST_SKIP() << "a window manager gives the focus here";
    if (QStandardPaths::findExecutable(u"xdotool"_qs).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";

    QLineEdit before;
    before.setWindowTitle(u"focused before"_qs);
    before.resize(300, 40);
    ASSERT_TRUE(testing::showFocused(before));

    QLineEdit shown;
    shown.setWindowTitle(u"shown"_qs);
    shown.resize(300, 40);
    shown.show();
    WindowActivator().activate(shown);
    // The whole typing happens while this program reads no event.
    QProcess typing;
    typing.start(u"xdotool"_qs, {u"type"_qs, u"--delay"_qs, u"20"_qs, u"kept"_qs});
    ASSERT_TRUE(typing.waitForFinished(5000));

    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.text() == u"kept"_qs; }, 3000))
        << "the shown window holds " << shown.text().toStdString() << ", the one before "
        << before.text().toStdString();
    EXPECT_EQ(before.text(), QString());
}

} // namespace
} // namespace tavrine
