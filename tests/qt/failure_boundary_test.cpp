#include "core/qt/failure_boundary.h"

#include "core/failure.h"
#include "core/qt/connect_guarded.h"
#include "tests/qt/test_presenters.h"

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(FailureBoundary, ShowsTheMessageWithAPeriodWhenItsLastCharacterSortsAfterOne) {
    struct Case {
        const char* message;
        const char* shown;
    };
    for (const Case c : {
             Case{"Range check error", "Range check error."},
             Case{"'12a' is not a valid integer value", "'12a' is not a valid integer value."},
             Case{"Недопустимый номер порта", "Недопустимый номер порта."},
             Case{"Already closed.", "Already closed."},
             Case{"Готово!", "Готово!"},
             Case{"(x)", "(x)"},
             Case{"", ""},
         }) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> shown;
        FailurePresenterScope recorder([&](const std::string& text) { shown.push_back(text); });
        bool rest = false;
        kv::guarded([&] {
            throw kv::Failure(c.message);
            rest = true;
        });
        EXPECT_FALSE(rest);
        EXPECT_EQ(shown, std::vector<std::string>{c.shown});
    }
}

TEST(FailureBoundary, ReportsFailuresThatAreNotStandardExceptionsToo) {
    std::vector<std::string> shown;
    FailurePresenterScope recorder([&](const std::string& text) { shown.push_back(text); });
    kv::guarded([] { throw std::out_of_range("index"); });
    kv::guarded([] { throw 42; });
    EXPECT_EQ(shown, (std::vector<std::string>{"index.", "Unknown failure."}));
}

TEST(FailureBoundary, TheSameMessageOpensNoSecondBoxWhileItsBoxIsOpen) {
    std::vector<std::string> shown;
    FailurePresenterScope recorder([&](const std::string& text) {
        shown.push_back(text);
        if (shown.size() > 1) return;
        // While the first box is open its event loop runs handlers that fail again.
        kv::reportFailure(kv::Failure("Range check error"));
        kv::reportFailure(kv::Failure("Integer overflow"));
        kv::reportFailure(kv::Failure("Range check error"));
    });
    kv::reportFailure(kv::Failure("Range check error"));
    kv::reportFailure(kv::Failure("Range check error"));  // the box has closed: shown again
    EXPECT_EQ(shown, (std::vector<std::string>{"Range check error.", "Integer overflow.",
                                               "Range check error."}));
}

TEST(FailureBoundary, ApplicationErrorTextNamesKindModuleAddressAndMessage) {
    const void* at = reinterpret_cast<const void*>(0x4a2b);
    EXPECT_EQ(kv::applicationErrorText(
                  kv::Failure("EOutOfResources", "Not enough timers available"), "kvillar", at),
              "Exception EOutOfResources in module kvillar at 0x4a2b.\n"
              "Not enough timers available.");
    EXPECT_EQ(kv::applicationErrorText(std::out_of_range("Port 9."), "kvillar", at),
              "Exception std::out_of_range in module kvillar at 0x4a2b.\nPort 9.");
}

TEST(FailureBoundaryDeathTest, ApplicationErrorShowsItsBoxAndEndsWithExitCodeOne) {
    EXPECT_EXIT(
        {
            kv::setMessageBoxPresenter([](const std::string& text, const std::string& caption) {
                std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
            });
            kv::reportApplicationErrorAndExit(kv::Failure("ERangeError", "Range check error"));
        },
        testing::ExitedWithCode(1),
        "\\[Application Error\\] Exception ERangeError in module test_qt at .*\n"
        "Range check error\\.");
}

TEST(FailureBoundary, GuardedConnectionReportsTheFailureOfItsHandler) {
    std::vector<std::string> shown;
    FailurePresenterScope recorder([&](const std::string& text) { shown.push_back(text); });
    QObject sender;
    auto context = std::make_unique<QObject>();
    kv::connectGuarded(&sender, &QObject::objectNameChanged, context.get(),
                       [](const QString& name) { throw kv::Failure(name.toStdString()); });
    int plain = 0;
    kv::connectGuarded(&sender, &QObject::objectNameChanged, context.get(), [&] { ++plain; });

    sender.setObjectName("Integer overflow");
    EXPECT_EQ(shown, std::vector<std::string>{"Integer overflow."});
    EXPECT_EQ(plain, 1) << "a failing handler does not stop the others";

    context.reset();
    sender.setObjectName("gone");
    EXPECT_EQ(plain, 1);
}

}  // namespace
