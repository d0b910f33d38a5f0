// GoogleTest main for tests that need a QCoreApplication (event loop, timers, QSettings).

#include "support/TestHomes.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    tavrine::testing::TestHomes homes;
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"tavrine"_qs);
    QCoreApplication::setApplicationName(u"tavrine"_qs);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
