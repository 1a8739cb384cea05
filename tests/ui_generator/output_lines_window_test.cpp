/*
 * Runs the output lines window against a simulated port and a fake scheduler, and checks it as a
 * user sees it: buttons down, label texts, pictures, layout and focus. Tests find controls by
 * object name, click them, and then compare the labels with the shared state, the port and the
 * timers, which come from SimulatedOutputs. Failures inside handlers end up as messages in boxes.
 * Construction alone is not enough: FormCreate() has to run before the window is used, and a test
 * that needs other conditions at creation drops the first window and makes a new one.
 */
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

#include "core/clock.h"
#include "core/qt/failure_boundary.h"
#include "core/uart_access.h"
#include "generator/serial/fake_scheduler.h"
#include "generator/serial/hg_comm.h"
#include "generator/serial/simulated_channel.h"
#include "generator/ui/output_lines_window.h"
#include "tests/generator/fakes.h"
#include "tests/support/focus_mark.h"
#include "tests/support/keyboard_walk.h"
#include "tests/support/unexpected_boxes.h"
#include "tests/ui_generator/simulated_outputs.h"
#include "widgets/design_metrics.h"

using namespace kv::output_lines;

using namespace kv;

namespace {

// The usual PC base address of COM2: the key under which the port is claimed in lines, and the
// UartBase expected after creation.
constexpr std::uint16_t kCom2 = 0x2F8;

// The real window on the simulated transmit line, created as the program entry creates it.
struct OutputLinesWindow : ::testing::Test, test::SimulatedOutputs {
    // As a member of the derived fixture it is destroyed before the SimulatedOutputs base, so the
    // window goes before the state, uart and comm it was built on.
    std::unique_ptr<TForm3> window;

    // FormCreate() runs inside guarded(), so a port that will not open gives a message in boxes
    // instead of an exception in the test. Tests call this again after window.reset() to repeat
    // the creation under other conditions.
    void create() {
        window = std::make_unique<TForm3>(state, uart, comm);
        guarded([this] { window->FormCreate(); });
    }
    void SetUp() override { create(); }

    // Searches the whole tree under the window by object name and type; a control that exists
    // under the name but is not a T counts as missing.
    template <class T>
    T* find(const char* name) {
        T* control = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QString text(const char* name) { return find<QLabel>(name)->text(); }
    bool down(const char* name) { return find<SpeedButton>(name)->isChecked(); }
    void click(const char* name) { find<QAbstractButton>(name)->click(); }
    // The arrows are tool buttons inside the picker, named "up" and "down". Clicks beyond a
    // picker's limit are allowed, and tests use them to run into the end stop.
    void step(const char* picker, const char* arrow, int times = 1) {
        auto* b = find<UpDown>(picker)->findChild<QToolButton*>(QLatin1String(arrow));
        for (int i = 0; i < times; ++i) b->click();
    }
    // The most significant digit comes first: a divisor of 1000 reads "01000".
    QString digits() {
        QString s;
        for (const char* name :
             {kDigitLabels[0], kDigitLabels[1], kDigitLabels[2], kDigitLabels[3], kDigitLabels[4]})
            s += text(name);
        return s;
    }
};

}  // namespace

TEST_F(OutputLinesWindow, StartsInItsDesignState) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Режимы выходных линий"));
    EXPECT_TRUE(window->isHidden());
    EXPECT_TRUE(boxes.empty());
    for (const char* name : {kShapeButtons[0], kStopButton, kLowButtons[0], kLowButtons[1]})
        EXPECT_TRUE(down(name)) << name;
    for (const char* name :
         {kShapeButtons[1], kContinuousButton, kSingleTrainButton, kBurstsButton, kHighButtons[0],
          kHighButtons[1], kSquareWaveButtons[0], kSquareWaveButtons[1]})
        EXPECT_FALSE(down(name)) << name;
    EXPECT_EQ(digits(), QStringLiteral("01000"));
    // The two labels agree with the divisor: 57600 / 1000 = 57.6 Hz, and 1 / 57.6 s = 17.361 ms.
    EXPECT_EQ(text(kFrequencyLabel), QStringLiteral("57,600 Гц"));
    EXPECT_EQ(text(kPeriodLabel), QStringLiteral("17,361 мс"));
    EXPECT_EQ(text(kToggleIntervalLabels[0]), QStringLiteral("1000"));
    EXPECT_EQ(text(kToggleIntervalLabels[1]), QStringLiteral("500"));
    EXPECT_EQ(find<QLineEdit>(kBurstSizeField)->text(), QStringLiteral("49"));
    EXPECT_EQ(find<QLineEdit>(kBurstPeriodField)->text(), QStringLiteral("125"));
    const struct {
        const char* name;
        // The toggle timers match their labels from the start, but the burst timer stands at 100
        // while its field says 125: the field's value has not reached the timer before bursts are
        // started.
        int interval;
    } timers[] = {{kBurstTimer, 100}, {kToggleTimers[0], 1000}, {kToggleTimers[1], 500}};
    for (const auto& t : timers) {
        auto* timer = find<TcsHiResTimer>(t.name);
        EXPECT_FALSE(timer->Enabled()) << t.name;
        EXPECT_EQ(timer->Interval(), t.interval) << t.name;
        EXPECT_EQ(timer->Resolution(), t.interval) << t.name;
    }
    // Creation opened the port once and closed it again.
    EXPECT_FALSE(comm.isOpen());
    // Closing has to give up the claim on the address too, not just mark the port closed.
    EXPECT_FALSE(lines.claimed(kCom2));
    EXPECT_EQ(state.Divisor, 1000);
    EXPECT_EQ(state.UartBase, kCom2);
    EXPECT_EQ(state.LineControl, 0x03);
}

TEST_F(OutputLinesWindow, ControlsSitWhereTheyAreDesigned) {
    // Positions are in design units, relative to each control's parent, and scaled by designRect()
    // before the comparison. The sample takes members from the ends of rows and columns, so a
    // wrong step between neighbours shows up. The right-hand frame ends at 280 + 153 = 433, which
    // is the window's width.
    const struct {
        const char* name;
        int left, top, width, height;
    } rects[] = {
        {kOutput1Frame, 0, 4, 273, 277},       {kShapeButtons[0], 4, 28, 37, 25},
        {kShapeButtons[5], 194, 28, 37, 25},   {kShapeButtons[6], 232, 28, 37, 25},
        {kDigitLabels[4], 216, 84, 17, 36},    {kDigitPickers[4], 236, 84, 22, 33},
        {kSingleTrainButton, 4, 226, 121, 25}, {kStopButton, 4, 252, 121, 25},
        {kBurstPeriodField, 192, 240, 49, 28}, {kOutputs23Frame, 280, 4, 153, 277},
        {kHighButtons[1], 360, 52, 65, 25},    {kFreeButtons[0], 288, 104, 65, 27},
        {kToggleFrames[1], 360, 164, 65, 33},
    };
    for (const auto& r : rects)
        EXPECT_EQ(find<QWidget>(r.name)->geometry(), designRect(r.left, r.top, r.width, r.height))
            << r.name;
    EXPECT_EQ(window->size(), QSize(dp(433), dp(283)));
    EXPECT_EQ(find<QLabel>(kToggleIntervalLabels[1])->pos(), QPoint(dp(364), dp(168)));

    const QFont heading = find<QLabel>(kOutput1Caption)->font();
    // The family goes through the same substitution as the window's own fonts, so the check also
    // holds on a machine without Arial.
    EXPECT_EQ(heading.family(), substituteFamily(QStringLiteral("Arial")));
    EXPECT_EQ(heading.pixelSize(), dp(15));
    EXPECT_TRUE(heading.bold() && heading.italic());
    for (const char* name : {kOutput1Caption, kOutputCaptions[0], kOutputCaptions[1]})
        EXPECT_EQ(find<QLabel>(name)->palette().color(QPalette::WindowText), QColor(0, 255, 255))
            << name;
    EXPECT_EQ(find<QLabel>(kDivisorCaption)->palette().color(QPalette::WindowText),
              QColor(0, 0, 0));
    EXPECT_EQ(find<QLabel>(kDigitLabels[0])->font().pixelSize(), dp(30));
    EXPECT_EQ(find<QLabel>(kFrequencyLabel)->font().pixelSize(), dp(23));
    EXPECT_EQ(find<SpeedButton>(kContinuousButton)->font().pixelSize(), dp(17));
    EXPECT_EQ(find<SpeedButton>(kHighButtons[0])->font().pixelSize(), dp(13));
}

// A dialog with a close box only: it cannot be minimised, maximised or resized.
TEST_F(OutputLinesWindow, AsksForACloseBoxOnly) {
    window->show();
    // The native handle exists only once the window has been shown, hence the show() before it.
    const QWindow* handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    const Qt::WindowFlags flags = handle->flags();
    // Qt::Dialog is more than one bit, so the type is compared under the mask; testing a single
    // flag would also accept other window types.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(
        flags.testFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags & (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint |
                          Qt::WindowFullscreenButtonHint));
    // Equal minimum and maximum sizes are what stops resizing.
    EXPECT_EQ(handle->minimumSize(), handle->maximumSize());
    // Exactly these and nothing else: each flag the window manager sees is designed.
    EXPECT_EQ(flags, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
    window->hide();
}

TEST_F(OutputLinesWindow, PictureButtonsAreNamedByTheirHints) {
    const struct {
        const char *name, *hint;
    } buttons[] = {{kShapeButtons[0], "Меандр"}, {kShapeButtons[1], "Q = 3"},
                   {kShapeButtons[2], "Q = 4"},  {kShapeButtons[3], "Q = 5"},
                   {kShapeButtons[4], "Q = 6"},  {kShapeButtons[5], "Q = 3/4"},
                   {kShapeButtons[6], "Q = 4/5"}};
    std::vector<QImage> pictures;
    for (const auto& b : buttons) {
        auto* button = find<SpeedButton>(b.name);
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.hint));
        EXPECT_EQ(button->accessibleName(), QString::fromUtf8(b.hint));
        EXPECT_TRUE(button->text().isEmpty());
        const ButtonPictures& p = button->pictures();
        EXPECT_EQ(p.normal.deviceIndependentSize().toSize(), QSize(dp(32), dp(10))) << b.name;
        EXPECT_FALSE(p.disabled.isNull() || p.pressed.isNull() || p.down.isNull()) << b.name;
        // Each picture is compared with all those before it, so the seven shapes are proved
        // different in pairs. The first one is used again below, where the square wave buttons of
        // outputs 2 and 3 must show that very picture.
        for (const QImage& other : pictures) EXPECT_NE(p.normal.toImage(), other) << b.name;
        pictures.push_back(p.normal.toImage());
    }
    for (const char* name : {kSquareWaveButtons[0], kSquareWaveButtons[1]}) {
        EXPECT_EQ(find<SpeedButton>(name)->pictures().normal.toImage(), pictures[0]) << name;
        EXPECT_EQ(find<SpeedButton>(name)->toolTip(), QStringLiteral("Меандр"));
    }
    EXPECT_EQ(find<SpeedButton>(kLowButtons[0])->toolTip(), QStringLiteral("Низкий уровень"));
    EXPECT_EQ(find<SpeedButton>(kHighButtons[1])->toolTip(), QStringLiteral("Высокий уровень"));
    EXPECT_EQ(find<SpeedButton>(kStopButton)->toolTip(), QStringLiteral("Стоп"));
    EXPECT_EQ(find<QLabel>(kBurstSizeCaption)->buddy(), find<QLineEdit>(kBurstSizeField));
    EXPECT_EQ(find<QLabel>(kBurstPeriodCaption)->buddy(), find<QLineEdit>(kBurstPeriodField));
    EXPECT_FALSE(find<QLineEdit>(kBurstSizeField)->accessibleName().isEmpty());
    EXPECT_FALSE(find<UpDown>(kDigitPickers[0])->accessibleName().isEmpty());
}

TEST_F(OutputLinesWindow, ShapesAndPickersUpdateTheLabels) {
    click(kShapeButtons[1]);
    EXPECT_TRUE(down(kShapeButtons[1]));
    EXPECT_FALSE(down(kShapeButtons[0]));
    // At the same divisor the frequency falls from 57.6 to 38.4 Hz, because one period of this
    // shape lasts three bit times instead of two; 1 / 38.4 s = 26.042 ms.
    EXPECT_EQ(text(kFrequencyLabel), QStringLiteral("38,400 Гц"));
    EXPECT_EQ(text(kPeriodLabel), QStringLiteral("26,042 мс"));

    step(kDigitPickers[1], "down");  // 0 0 0 0 0 becomes 1
    EXPECT_EQ(digits(), QStringLiteral("00001"));
    EXPECT_EQ(text(kFrequencyLabel), QStringLiteral("38,400 кГц"));
    step(kDigitPickers[0], "up", 7);  // stops at 6
    EXPECT_EQ(digits(), QStringLiteral("60001"));
    // Five clicks reach 65001; the sixth would make 66001, which is past the 16-bit limit, so the
    // whole divisor becomes 65535 and the lower digits change with it.
    step(kDigitPickers[1], "up", 6);
    EXPECT_EQ(digits(), QStringLiteral("65535"));
    EXPECT_EQ(state.Divisor, 65535);
    // The pickers must follow the limited value as well as the labels: the fourth one was never
    // clicked, yet stands at the 3 of 65535. Otherwise its next step would start from a stale
    // digit.
    EXPECT_EQ(find<UpDown>(kDigitPickers[3])->position(), 3);
}

// The frequency and the period show whole, whichever shape and divisor, with a decimal point or
// a decimal comma: the period ends inside its frame, the frequency before the period.
TEST_F(OutputLinesWindow, ValueLabelsFitTheirLongestTexts) {
    // A default-constructed QLocale copies the current default, which main() sets to Russian. It
    // has to be taken before the loop changes that default.
    const QLocale russian;
    for (const QLocale& locale : {QLocale::c(), russian}) {
        QLocale::setDefault(locale);
        // Built anew for each locale, so the window is created, laid out and filled with that
        // decimal separator in force.
        window.reset();
        create();
        auto* frequency = find<QLabel>(kFrequencyLabel);
        auto* period = find<QLabel>(kPeriodLabel);
        const QFrame* frame = find<QFrame>(kDivisorFrame);
        // Checks three things: each label is at least as wide as its text, the period ends inside
        // the frame's border, and the frequency ends before the period begins. The last two
        // compare geometry() values directly, which is meaningful only while the labels and the
        // frame share a parent.
        auto expectWhole = [&] {
            for (QLabel* label : {frequency, period}) {
                const QFontMetrics metrics(label->font());
                EXPECT_GE(label->width(), metrics.horizontalAdvance(label->text()))
                    << label->text().toStdString();
            }
            EXPECT_LE(period->geometry().right(), frame->geometry().right() - frame->frameWidth())
                << period->text().toStdString();
            EXPECT_LT(frequency->geometry().right(), period->x())
                << frequency->text().toStdString();
        };
        // The two ends of the divisor's range, 1 here and 65535 below, give the extreme values for
        // every shape.
        step(kDigitPickers[1], "down");  // divisor 1
        for (const char* shape :
             {kShapeButtons[0], kShapeButtons[1], kShapeButtons[2], kShapeButtons[3],
              kShapeButtons[4], kShapeButtons[5], kShapeButtons[6]}) {
            click(shape);
            expectWhole();
        }
        step(kDigitPickers[0], "up", 7);
        step(kDigitPickers[1], "up", 6);
        ASSERT_EQ(state.Divisor, 65535);
        for (const char* shape :
             {kShapeButtons[0], kShapeButtons[1], kShapeButtons[2], kShapeButtons[3],
              kShapeButtons[4], kShapeButtons[5], kShapeButtons[6]}) {
            click(shape);
            expectWhole();
        }
        click(kShapeButtons[0]);
        // 65535 / 57600 s = 1137.760 ms, the longest period of the square wave.
        EXPECT_EQ(period->text(),
                  QString::fromUtf8(locale == russian ? "1137,760 мс" : "1137.760 мс"));
    }
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    QLocale::setDefault(russian);
}

TEST_F(OutputLinesWindow, SingleTrainEndsWithStopShownDown) {
    click(kSingleTrainButton);
    EXPECT_TRUE(down(kSingleTrainButton));
    ASSERT_TRUE(comm.isOpen());
    // The train has the 49 pulses of the burst size field. Sent low bit first between a start and
    // a stop bit, 0x55 alternates all the way and gives 5 low pulses; 0xD5 ends in two high bits
    // and gives 4. So 9 * 5 + 4 = 49.
    EXPECT_EQ(state.TxString, std::string(9, '\x55') + '\xD5');
    const auto due = scheduler.nextDueNs();
    ASSERT_TRUE(due.has_value());
    // The end of the transmission is an event on the fake scheduler, so time jumps straight to it
    // and nothing waits.
    scheduler.advanceTo(*due);
    EXPECT_TRUE(down(kStopButton));
    EXPECT_FALSE(down(kSingleTrainButton));
    EXPECT_TRUE(comm.isOpen());  // "Стоп" shown, not run
    // The button is already down, but a click still has to run its handler, since that is what
    // closes the port.
    click(kStopButton);
    EXPECT_FALSE(comm.isOpen());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(OutputLinesWindow, BurstsWriteTheLengthenedPeriodBack) {
    click(kBurstsButton);
    // 49 periods of 17.361 ms last about 850.7 ms, so a burst does not fit into the 125 ms asked
    // for. The longer period goes to the field as well as to the timer, so the user sees the value
    // in use.
    EXPECT_EQ(find<QLineEdit>(kBurstPeriodField)->text(), QStringLiteral("852"));
    auto* timer = find<TcsHiResTimer>(kBurstTimer);
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 852);
    click(kStopButton);
    EXPECT_FALSE(timer->Enabled());
}

TEST_F(OutputLinesWindow, HandlerFailuresAreReportedAndTheButtonStaysDown) {
    // The text is parsed when the train is started, not when it is entered, so the box comes from
    // the click.
    find<QLineEdit>(kBurstSizeField)->setText(QStringLiteral("abc"));
    click(kSingleTrainButton);
    EXPECT_EQ(boxes, std::vector<std::string>{"'abc' is not a valid integer value."});
    EXPECT_TRUE(down(kSingleTrainButton));
}

TEST_F(OutputLinesWindow, AnUnusablePortAtCreationIsReportedAndLeftClosed) {
    window.reset();
    // The address has to be claimed after the first window is gone and before the next one is
    // created, so that the open inside FormCreate() is the one that fails.
    lines.acquire(kCom2);  // held by someone else
    boxes.clear();
    create();
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "Не удалось открыть порт COM2 (симуляция): устройство занято."});
    EXPECT_FALSE(comm.isOpen());
    // The rest of the creation must still happen after the failure: the divisor has its starting
    // value and the window can be used.
    EXPECT_EQ(state.Divisor, 1000);
    lines.release(kCom2);
    click(kSingleTrainButton);  // the next start tries again
    EXPECT_TRUE(comm.isOpen());
}

TEST_F(OutputLinesWindow, ClosingOnlyHidesAndKeepsEveryControl) {
    window->show();
    // Output 3 toggles on its own timer and output 1 sends through the port; both have to keep
    // running while the window is hidden.
    click(kSquareWaveButtons[1]);
    click(kContinuousButton);
    step(kDigitPickers[2], "up");
    QWidget* picker = find<UpDown>(kDigitPickers[2]);
    window->close();
    EXPECT_TRUE(window->isHidden());
    EXPECT_TRUE(find<TcsHiResTimer>(kToggleTimers[1])->Enabled());
    EXPECT_TRUE(comm.isOpen());
    window->show();
    // The same pointer as before means that the control was kept, not rebuilt with equal values.
    EXPECT_EQ(find<UpDown>(kDigitPickers[2]), picker);
    EXPECT_TRUE(down(kSquareWaveButtons[1]));
    EXPECT_TRUE(down(kContinuousButton));
    // One step up on the hundreds digit: 1000 + 100.
    EXPECT_EQ(digits(), QStringLiteral("01100"));
    // Selecting a steady level is what ends the toggling of output 3; "Стоп" concerns output 1.
    click(kLowButtons[1]);
    click(kStopButton);
    EXPECT_FALSE(find<TcsHiResTimer>(kToggleTimers[1])->Enabled());
}

// Every button of every group reached and pressed from the keyboard; Tab runs down the output 1
// column (shapes, divisor digits, modes, burst fields), then outputs 2 and 3.
TEST_F(OutputLinesWindow, EveryControlIsReachedFromTheKeyboard) {
    TForm3& f = *window;
    // The list is the expected Tab order, with a button group standing as a single stop.
    // digitPicker() counts from 1, unlike the name arrays, which count from 0.
    kv::test::walkWindow(
        &f, {f.controls().ShapeGroup, f.controls().digitPicker(1), f.controls().digitPicker(2),
             f.controls().digitPicker(3), f.controls().digitPicker(4), f.controls().digitPicker(5),
             f.controls().ModeGroup, f.controls().burstSizeField(), f.controls().burstPeriodField(),
             f.controls().Output2Group, f.controls().Output3Group});
    EXPECT_TRUE(boxes.empty());
    for (const char* name : {kShapeButtons[0], kStopButton, kLowButtons[0], kLowButtons[1]})
        EXPECT_TRUE(down(name)) << name << ": each group walked back to where it started";
    EXPECT_FALSE(comm.isOpen()) << "\"Стоп\" pressed last";
    window->hide();
}

// A picker stepped with the arrow keys shows that it has the focus, framed with dots as the
// speed buttons are, and keeps its size.
TEST_F(OutputLinesWindow, TheFocusedPickerIsFramed) {
    for (const char* name : {kDigitPickers[0], kDigitPickers[1], kDigitPickers[2], kDigitPickers[3],
                             kDigitPickers[4]}) {
        auto* picker = find<UpDown>(name);
        // Taken before the focus arrives, so a frame that made the picker grow would be caught.
        const QSize size = picker->size();
        EXPECT_GE(test::focusFrameShare(picker, find<QWidget>(kBurstSizeField)), 0.25) << name;
        EXPECT_EQ(picker->size(), size) << name;
    }
    window->hide();
}

TEST_F(OutputLinesWindow, ActivationRederivesTheUartBase) {
    window->show();
    // Creation left UartBase at the COM2 address. The port number changes before the activation is
    // asked for, and the base is read only once the window is active, so 0x2E8, the usual address
    // of COM4, can come only from deriving it again.
    state.PortNumber = 4;
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(state.UartBase, 0x2E8);
}

// A port that fails under the event (an adapter pulled out during output): the failure is
// reported, output 1 stops and the window goes on.
TEST_F(OutputLinesWindow, AFailureUnderTheTransmitEmptyEventStopsOutputOne) {
    // The first window is on the simulated comm, so it is replaced by one built on a fake port
    // whose failures the test can set off.
    window.reset();
    test::FakeSerialPort port;
    window = std::make_unique<TForm3>(state, uart, port);
    guarded([this] { window->FormCreate(); });
    click(kContinuousButton);
    ASSERT_TRUE(port.isOpen());
    // Set after the start, so that opening and the first output succeed and the failure strikes
    // inside the transmit-empty event.
    port.sendFailure = Failure("EHgCommException", "Output Size larger than OutBufferSize");
    port.transmitEmpty();
    // The message gains a full stop on its way to the box, while the one below, which already ends
    // in one, arrives unchanged.
    EXPECT_EQ(boxes, std::vector<std::string>{"Output Size larger than OutBufferSize."});
    EXPECT_TRUE(down(kStopButton));
    EXPECT_FALSE(port.isOpen());

    // Without this the next start could fail on sending and never get to the second path, a
    // failure that the port itself reports through onFailure.
    port.sendFailure.reset();
    click(kSingleTrainButton);
    ASSERT_TRUE(port.isOpen());
    port.onFailure(Failure("EHgCommException", "FireOnCommEvent failed on GetCommModemStatus."));
    EXPECT_EQ(boxes.back(), "FireOnCommEvent failed on GetCommModemStatus.");
    EXPECT_TRUE(down(kStopButton));
    EXPECT_FALSE(port.isOpen());
    // port is local to this test and would be destroyed before the fixture's window, which still
    // uses it, so the window has to go first.
    window.reset();
}
