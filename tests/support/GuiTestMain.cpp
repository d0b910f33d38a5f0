// GoogleTest main for widget tests: a QApplication, on the offscreen platform unless the caller
// chose another (the window tests run under Xvfb).

#include "support/TestHomes.h"

#include <QApplication>

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    tavrine::testing::TestHomes homes;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"tavrine"_qs);
    QCoreApplication::setApplicationName(u"tavrine"_qs);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
