#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include "tests/qt/test_presenters.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The window shows numbers with the user's decimal separator; the tests are a Russian user.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ::testing::InitGoogleTest(&argc, argv);
    installUnexpectedBoxPresenters();
    return RUN_ALL_TESTS();
}
