#include <QApplication>

#include <gtest/gtest.h>

#include "tests/support/fake_realtime.h"
#include "tests/support/unexpected_boxes.h"

// The main of every test program that runs Qt: widgets under the offscreen platform, and any
// modal box a test did not ask for is a failure instead of a wait for a click that never comes;
// the time-keeping threads are granted real time by a stand-in.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests re-run this binary rather than fork a process that has Qt running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    installUnexpectedBoxPresenters();
    kv::test::installGrantedRealtime();
    return RUN_ALL_TESTS();
}
