/*
 * Checks what becomes of an exception thrown in a handler: it is caught at the boundary and its
 * message goes to a presenter, which the tests replace with a recorder instead of opening a box.
 * The first tests cover the wording of the message, nested reports, the fatal application error
 * and guarded signal connections. The last two follow ticks, where a repeated failure opens one
 * box per episode and is otherwise told through RecurringFailure. That object is shared by the
 * whole process, so both end with a tick that succeeds and leave no episode behind.
 */
#include "core/qt/failure_boundary.h"

#include "core/failure.h"
#include "core/qt/connect_guarded.h"
#include "tests/support/unexpected_boxes.h"

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The period is added when the last character sorts after '.' (0x2E): 'r' does, while '!' (0x21)
// and ')' (0x29) sort before it and stay as they are, as does an empty message. The Russian case
// ends in the byte 0xB0, which sorts after the period only when compared as unsigned.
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
        // Declared after the vector it writes to, so the recorder goes first at the end of each
        // pass and every case starts with an empty list.
        FailurePresenterScope recorder([&](const std::string& text) { shown.push_back(text); });
        bool rest = false;
        kv::guarded([&] {
            throw kv::Failure(c.message);
            rest = true;
        });
        // The throw abandons the rest of the body, yet guarded returns normally and the test goes
        // on.
        EXPECT_FALSE(rest);
        EXPECT_EQ(shown, std::vector<std::string>{c.shown});
    }
}

// A standard exception is shown by its what() text, so "index" becomes "index."; an int carries no
// text and gets a fixed message.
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
        // The nested "Integer overflow" enters this lambda again with two texts recorded; without
        // the return it would report further failures from inside its own box.
        if (shown.size() > 1) return;
        // While the first box is open its event loop runs handlers that fail again.
        kv::reportFailure(kv::Failure("Range check error"));
        kv::reportFailure(kv::Failure("Integer overflow"));
        // The overflow box has opened and closed by now, but the first box is still open, so its
        // message must still be held back.
        kv::reportFailure(kv::Failure("Range check error"));
    });
    kv::reportFailure(kv::Failure("Range check error"));
    kv::reportFailure(kv::Failure("Range check error"));  // the box has closed: shown again
    EXPECT_EQ(shown, (std::vector<std::string>{"Range check error.", "Integer overflow.",
                                               "Range check error."}));
}

// The address is a made-up number that is printed and not read through. The kind is the Failure's
// own, or the type's name for a standard exception; "Port 9." already ends in a period and gets no
// second one.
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
                // EXPECT_EXIT matches its pattern against the child process's stderr, so the box
                // is printed there. The presenter is set in the child and leaves the parent's in
                // place. The address varies, hence ".*" in the pattern.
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
    // Held by pointer so that the test can destroy the receiver while the sender lives on.
    auto context = std::make_unique<QObject>();
    kv::connectGuarded(&sender, &QObject::objectNameChanged, context.get(),
                       [](const QString& name) { throw kv::Failure(name.toStdString()); });
    int plain = 0;
    // Connected second, and Qt calls handlers in the order of connection: this one runs after the
    // failing one, so its count shows that the exception did not escape into the signal's
    // emission.
    kv::connectGuarded(&sender, &QObject::objectNameChanged, context.get(), [&] { ++plain; });

    sender.setObjectName("Integer overflow");
    EXPECT_EQ(shown, std::vector<std::string>{"Integer overflow."});
    EXPECT_EQ(plain, 1) << "a failing handler does not stop the others";

    context.reset();
    // A different name emits the signal again, but both connections went with the context, so the
    // count stays at 1.
    sender.setObjectName("gone");
    EXPECT_EQ(plain, 1);
}

// One script through the rule for failures of ticks: a box per episode of a recurring failure,
// every box for a user action's failure, and the recurring failure announced meanwhile.
TEST(FailureBoundary, ATickFailureOpensItsBoxOncePerEpisode) {
    std::vector<std::string> shown;
    FailurePresenterScope recorder([&](const std::string& text) { shown.push_back(text); });
    std::vector<QString> announced;
    QObject context;
    QObject::connect(&kv::RecurringFailure::instance(), &kv::RecurringFailure::changed, &context,
                     [&](const QString& text) { announced.push_back(text); });
    // Only the addresses matter: they tell one tick source from the other.
    const int timerA = 0, timerB = 0;
    const char* const range = "Range check error";
    const char* const overflow = "Integer overflow";
    enum Kind { TickFails, TickRuns, ActionRuns, ActionFails };
    // The expected state after the step: boxes is the running total since the start, recurring the
    // text of the failure still going on, empty when there is none.
    struct Step {
        Kind kind;
        const void* source;
        const char* failure;
        std::size_t boxes;
        const char* recurring;
    };
    // Episodes are kept per source. In the eighth step B fails again with the range error it has
    // had since the sixth, so no box opens but the text returns to it; when B then succeeds, A's
    // overflow is still going on and shows again. A failing user action also ends the episodes, so
    // A's overflow after it opens box 7.
    const Step steps[] = {
        {TickFails, &timerA, range, 1, "Range check error."},
        {TickFails, &timerA, range, 1, "Range check error."},  // recurs: no box, also after OK
        {TickFails, &timerA, range, 1, "Range check error."},
        {TickRuns, &timerA, nullptr, 1, ""},  // the episode is over
        {TickFails, &timerA, range, 2, "Range check error."},
        {TickFails, &timerB, range, 2, "Range check error."},  // already recurring on A
        {TickFails, &timerA, overflow, 3, "Integer overflow."},
        {TickFails, &timerB, range, 3, "Range check error."},
        {TickRuns, &timerB, nullptr, 3, "Integer overflow."},
        {ActionRuns, nullptr, nullptr, 3, ""},  // a user action ends every episode
        {TickFails, &timerA, overflow, 4, "Integer overflow."},
        {ActionFails, nullptr, overflow, 5, ""},  // a user action's failure always shows
        {ActionFails, nullptr, overflow, 6, ""},
        {TickFails, &timerA, overflow, 7, "Integer overflow."},
        {TickRuns, &timerA, nullptr, 7, ""},
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << ++n);
        // Called for the two failing kinds alone, so the null failure of the other steps is never
        // made into a message.
        const auto fail = [&] { throw kv::Failure(step.failure); };
        switch (step.kind) {
            case TickFails:
                kv::guardedTick(step.source, fail);
                break;
            case TickRuns:
                kv::guardedTick(step.source, [] {});
                break;
            case ActionRuns:
                kv::guardedUserAction([] {});
                break;
            case ActionFails:
                kv::guardedUserAction(fail);
                break;
        }
        EXPECT_EQ(shown.size(), step.boxes);
        EXPECT_EQ(kv::RecurringFailure::instance().text(), QString::fromUtf8(step.recurring));
    }
    EXPECT_EQ(shown[2], "Integer overflow.");
    // Fifteen steps give eleven announcements: the second, third, sixth and thirteenth leave the
    // text as it was and emit nothing.
    EXPECT_EQ(announced,
              (std::vector<QString>{"Range check error.", "", "Range check error.",
                                    "Integer overflow.", "Range check error.", "Integer overflow.",
                                    "", "Integer overflow.", "", "Integer overflow.", ""}));
}

// While a box is open its event loop runs the ticks: one that fails the same way opens no second
// box, and its episode goes on after OK.
TEST(FailureBoundary, ATickFailingWhileTheSameBoxIsOpenStartsAnEpisode) {
    const int timer = 0;
    std::vector<std::string> shown;
    FailurePresenterScope recorder([&](const std::string& text) {
        shown.push_back(text);
        // Runs inside the user action's box, as a tick would from its event loop. The same message
        // is already on display, so no box opens, but the failure is noted as the timer's episode.
        if (shown.size() == 1) kv::guardedTick(&timer, [] { kv::failRangeCheck(); });
    });
    kv::guardedUserAction([] { kv::failRangeCheck(); });
    // The box has closed, so the open-box rule no longer holds this message back; the episode
    // begun inside it does.
    kv::guardedTick(&timer, [] { kv::failRangeCheck(); });
    EXPECT_EQ(shown, std::vector<std::string>{"Range check error."});
    kv::guardedTick(&timer, [] {});
}

}  // namespace
