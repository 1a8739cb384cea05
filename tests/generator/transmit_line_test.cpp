/*
 * Checks output 1, the pulse trains sent as characters through the serial port, from window
 * creation to stopping and failures. A start reads the view, programs the line format and modem
 * control through the UART registers, and builds state.TxString. Single and continuous modes send
 * at once, while bursts send on timer ticks. When the port reports that it has run empty, the
 * engine acts on the mode button, so tests that deliver this event set view.mode themselves.
 */
#include <gtest/gtest.h>

#include "tests/generator/engine_fixture.h"

using namespace kv;
using namespace kv::test;

using TransmitLine = GeneratorFixture;

namespace {

// The cast lets values above 0x7F, such as 0xDB, be listed as plain integers.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

}  // namespace

TEST_F(TransmitLine, CreationStoresTheSquareWaveAndOpensAndClosesThePortOnce) {
    InstrumentState fresh;
    fresh.PortNumber = 2;
    FakeSerialPort freshPort;
    UartAccess freshUart(fresh, regs, {});
    GeneratorEngine created(fresh, freshUart, freshPort, view, {});
    created.onWindowCreated();
    // Entry 0 is a full character and entry n holds n periods. A period is 2 bits and a frame 10
    // (start, 8 data, stop), so 0x55, sent low bit first, gives 01 five times. 0xD5 gives it four
    // times and then stays at 1.
    EXPECT_EQ(fresh.Pattern, (std::array<std::uint8_t, 5>{0x55, 0xFF, 0xFD, 0xF5, 0xD5}));
    EXPECT_EQ(fresh.PeriodBits, 2);
    EXPECT_EQ(fresh.PeriodsPerChar, 5);
    EXPECT_EQ(fresh.LineControl, 0x03);
    EXPECT_EQ(fresh.Divisor, 1000);
    EXPECT_EQ(fresh.UartBase, 0x2F8);
    EXPECT_EQ(freshPort.calls, (std::vector<std::string>{"port 2", "open", "close"}));
}

TEST_F(TransmitLine, CreationWithAnUnusablePortFailsBeforeClosing) {
    InstrumentState fresh;
    fresh.PortNumber = 2;
    FakeSerialPort freshPort;
    freshPort.openFailure = Failure("EHgCommException", "Error opening comm port");
    UartAccess freshUart(fresh, regs, {});
    GeneratorEngine created(fresh, freshUart, freshPort, view, {});
    EXPECT_EQ(failureOf([&] { created.onWindowCreated(); }), "Error opening comm port");
    // The shape and divisor are stored before the port is opened, so they survive the failure.
    EXPECT_EQ(fresh.Divisor, 1000);
    EXPECT_EQ(freshPort.calls, (std::vector<std::string>{"port 2"}));
}

TEST_F(TransmitLine, SingleTrainProgramsTheUartAndSendsExactlyThePeriods) {
    view.mode = ModeButton::Single;
    engine.startSingleTrain();
    EXPECT_EQ(port.calls, (std::vector<std::string>{"port 2", "open", "send 10"}));
    // The 49 periods asked for are 9 full characters of 5 plus one of 4, which is Pattern[4],
    // 0xD5.
    EXPECT_EQ(state.TxString, std::string(9, '\x55') + '\xD5');
    // 0x80 in line control opens the divisor latch, 1000 = 0x3E8 goes in high byte first, and 0x03
    // closes the latch while setting the frame format. Without the first write, the two divisor
    // bytes would go to other registers at the same addresses.
    EXPECT_EQ(regs.accessLog(), (std::vector<Access>{{'w', 0x2FB, 0x80},
                                                     {'w', 0x2F9, 0x03},
                                                     {'w', 0x2F8, 0xE8},
                                                     {'w', 0x2FB, 0x03},
                                                     {'w', 0x2FC, 0x08}}));

    port.calls.clear();
    port.transmitEmpty();
    // The end of a single train shows as the Stop button going down.
    EXPECT_EQ(view.mode, ModeButton::Stop);
    EXPECT_TRUE(port.calls.empty());  // the port stays open, nothing is flushed
    EXPECT_TRUE(port.isOpen());
}

TEST_F(TransmitLine, StartTakesShapeDivisorPortAndLevelsOfThatMoment) {
    engine.selectShape(Shape::Q3);  // "Q = 3"
    view.digits = {0, 0, 4, 3, 2};  // pickers moved without their click: the start still reads them
    view.high = {true, false};
    view.size = "10";
    state.PortNumber = 4;
    engine.startSingleTrain();
    // This shape has 3-bit periods in a 12-bit frame: start, 8 data, even parity and 2 stop bits
    // (0x1F). 0xDB gives 011 four times with its parity bit 0, and 0xFB gives it twice, so 4 + 4 +
    // 2 makes the 10 periods.
    EXPECT_EQ(state.TxString, bytes({0xDB, 0xDB, 0xFB}));
    EXPECT_EQ(state.Divisor, 432);
    EXPECT_EQ(port.port, 4);
    // Port 4 moves the base to 0x2E8. The divisor 432 is 0x1B0, and 0x09 is DTR from the button
    // plus 0x08.
    EXPECT_EQ(regs.accessLog(), (std::vector<Access>{{'w', 0x2EB, 0x80},
                                                     {'w', 0x2E9, 0x01},
                                                     {'w', 0x2E8, 0xB0},
                                                     {'w', 0x2EB, 0x1F},
                                                     {'w', 0x2EC, 0x09}}));
}

TEST_F(TransmitLine, SingleTrainOfZeroHandsOverAnEmptyString) {
    view.size = "0";
    engine.startSingleTrain();
    // The send still takes place, with no characters in it.
    EXPECT_EQ(port.sent, std::vector<std::string>{""});
}

TEST_F(TransmitLine, ContinuousRefillsOnEveryTransmitEmpty) {
    view.mode = ModeButton::Continuous;
    engine.startContinuous();
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0], std::string(220, '\x55'));
    port.transmitEmpty();
    port.transmitEmpty();
    EXPECT_EQ(port.sent, std::vector<std::string>(3, std::string(220, '\x55')));
    EXPECT_EQ(view.mode, ModeButton::Continuous);
}

// D is the burst's length: 49 periods x 2 bits x 1000 / 115200 = 850.69 ms. A period shorter than
// D becomes D + 1 rounded, so 125 turns into 852, while 851 stays because it is compared with D
// and not with D + 1. With divisor 432 one period lasts 7.5 ms, and 8.5 rounds to the even 8.
TEST_F(TransmitLine, BurstsStretchThePeriodAndSendOnlyOnTicks) {
    const struct {
        std::array<int, 5> digits;
        const char *size, *period, *written;
    } cases[] = {
        {{0, 1, 0, 0, 0}, "49", "125", "852"},  // D = 850.69 ms
        {{0, 1, 0, 0, 0}, "49", "851", "851"},  // fits: kept as typed
        {{0, 0, 4, 3, 2}, "1", "1", "8"},       // D + 1 = 8.5, ties to even
        {{0, 1, 0, 0, 0}, "-0", "125", "125"},  // empty bursts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        view.digits = c.digits;
        view.size = c.size;
        view.burstPeriod = c.period;
        view.burst = FakeTimer{};
        port.sent.clear();
        view.mode = ModeButton::Bursts;
        engine.startBursts();
        EXPECT_EQ(view.burstPeriod, c.written);
        const std::string interval = c.written;
        EXPECT_EQ(view.burst.log, (std::vector<std::string>{"interval " + interval,
                                                            "resolution " + interval, "enable"}));
        EXPECT_TRUE(port.sent.empty());
        port.transmitEmpty();  // does nothing in burst mode
        EXPECT_TRUE(port.sent.empty());
        engine.onBurstTick();
        // The fake records a send here only while it is open, so this also shows that the port was
        // opened. For "-0" the record is one empty string.
        EXPECT_EQ(port.sent, std::vector<std::string>{state.TxString});
    }
}

TEST_F(TransmitLine, StopDiscardsTheQueueClosesThePortAndEndsTheBursts) {
    engine.stopOutput1();  // idle: nothing to do
    EXPECT_TRUE(port.calls.empty());
    EXPECT_TRUE(view.burst.log.empty());

    engine.startBursts();
    engine.startContinuous();  // a start button adds its output to the running bursts
    EXPECT_TRUE(view.burst.enabled);
    port.calls.clear();
    view.burst.log.clear();
    engine.stopOutput1();
    // The flush must come first, while the port is still open.
    EXPECT_EQ(port.calls, (std::vector<std::string>{"flush", "close"}));
    EXPECT_EQ(view.burst.log, std::vector<std::string>{"disable"});
}

// "900,5" passes as a floating point value and is long enough to be kept, but then fails as the
// timer's integer interval. 327680 periods at 5 per character make 65536 characters, one more than
// 16 bits can count. 1073742 x 2 bits x 1000 is 2147484000, just above the signed 32-bit maximum
// of 2147483647.
TEST_F(TransmitLine, FailuresAndTheirTexts) {
    const struct {
        ModeButton mode;
        const char *size, *period;
        std::array<int, 5> digits;
        const char* failure;
    } cases[] = {
        {ModeButton::Single, "", "125", {0, 1, 0, 0, 0}, "'' is not a valid integer value"},
        {ModeButton::Single, "4,9", "125", {0, 1, 0, 0, 0}, "'4,9' is not a valid integer value"},
        {ModeButton::Bursts, "4x", "125", {0, 1, 0, 0, 0}, "'4x' is not a valid integer value"},
        {ModeButton::Bursts, "49", "x", {0, 1, 0, 0, 0}, "'x' is not a valid floating point value"},
        {ModeButton::Bursts, "1", "900,5", {0, 1, 0, 0, 0}, "'900,5' is not a valid integer value"},
        {ModeButton::Single, "-1", "125", {0, 1, 0, 0, 0}, "Range check error"},
        {ModeButton::Single, "-5", "125", {0, 1, 0, 0, 0}, "Range check error"},
        {ModeButton::Single, "327680", "125", {0, 1, 0, 0, 0}, "Range check error"},
        {ModeButton::Bursts, "-1", "125", {0, 1, 0, 0, 0}, "Range check error"},
        {ModeButton::Bursts, "-5", "125", {0, 1, 0, 0, 0}, "Range check error"},
        {ModeButton::Bursts, "1073742", "125", {0, 1, 0, 0, 0}, "Integer overflow"},
        {ModeButton::Bursts, "21475", "125", {6, 5, 5, 3, 5}, "Integer overflow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " / " + c.period);
        view.size = c.size;
        view.burstPeriod = c.period;
        view.digits = c.digits;
        view.burst = FakeTimer{};
        port.sent.clear();
        const std::string failure = failureOf([&] {
            if (c.mode == ModeButton::Single)
                engine.startSingleTrain();
            else
                engine.startBursts();
        });
        EXPECT_EQ(failure, c.failure);
        // Whichever check fails, it does so before anything is sent and before the burst timer is
        // enabled.
        EXPECT_TRUE(port.sent.empty());
        EXPECT_FALSE(view.burst.enabled);
    }
}

TEST_F(TransmitLine, AFailedSendLeavesTheModeButtons) {
    port.sendFailure = Failure("EHgCommException", "Output Size larger than OutBufferSize");
    view.mode = ModeButton::Single;
    // 10240 periods fill 2048 characters, and the one left over needs another.
    view.size = "10241";  // 2049 characters
    EXPECT_EQ(failureOf([&] { engine.startSingleTrain(); }),
              "Output Size larger than OutBufferSize");
    // The string is stored before the send, so it remains after the failure.
    EXPECT_EQ(state.TxString.size(), 2049u);
    EXPECT_EQ(view.mode, ModeButton::Single);
}

// A failure while transmit-empty is delivered is reported; output 1 is stopped and the program
// goes on.
TEST_F(TransmitLine, FailureDuringTransmitEmptyStopsOutputAndIsReported) {
    view.mode = ModeButton::Continuous;
    engine.startContinuous();
    engine.startBursts();  // bursts running alongside
    // Transmit-empty refills only in continuous mode, and the refill is what meets the planted
    // failure.
    view.mode = ModeButton::Continuous;
    port.sendFailure = Failure("EHgCommException", "write failed");
    port.transmitEmpty();
    // The exception does not leave transmitEmpty(); it reaches the callback given to the engine.
    EXPECT_EQ(reported, std::vector<std::string>{"write failed"});
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(view.mode, ModeButton::Stop);
    EXPECT_FALSE(view.burst.enabled);

    reported.clear();
    port.sendFailure.reset();
    view.mode = ModeButton::Single;
    engine.startSingleTrain();
    // A failure raised by the port itself, with no send involved, ends the same way: reported,
    // port closed, Stop down.
    port.onFailure(Failure("EHgCommException", "FireOnCommEvent failed on GetCommModemStatus."));
    EXPECT_EQ(reported, std::vector<std::string>{"FireOnCommEvent failed on GetCommModemStatus."});
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(view.mode, ModeButton::Stop);
}
