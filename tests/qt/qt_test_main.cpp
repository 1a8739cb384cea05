#include "tests/qt/test_presenters.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests re-run this binary rather than fork a process that has Qt running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    installUnexpectedBoxPresenters();
    return RUN_ALL_TESTS();
}
