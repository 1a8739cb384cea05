/*
 * Drives SerialDriverBackend, mostly through UartAccess, against an in-memory tty and checks how
 * register accesses become driver calls, how failures are worded and what the line watcher
 * reports. A fixture test starts with COM2 chosen and nothing opened; the first use of the modem
 * lines or the line format opens the device, after which the call log and the Device fields show
 * what reached the driver. The later tests start a watcher thread inside the backend. They wait
 * until it is blocked before moving an input, and read the fields it shares under the fake's lock.
 * The two mappings between register bits and tty flags are tested on their own, without the
 * fixture.
 */
#include <poll.h>

#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include <functional>

#include "core/backends/serial_driver_backend.h"
#include "core/backends/serial_line_format.h"
#include "core/failure.h"
#include "core/uart_access.h"
#include "fake_tty_io.h"
#include "tests/support/failure_of.h"
#include "tests/support/fake_system.h"

using namespace kv;
using kv::test::failureOf;

namespace {

// Offsets from this base follow the 8250: +2 interrupt identification, +3 line control, +4 modem
// control, +5 line status, +6 modem status, +7 scratch.
constexpr std::uint16_t kCom2 = 0x2F8;

// The member order matters: `dev` is initialised from `io` and `com2`, and destruction in reverse
// drops `uart` before the backend it refers to, and the backend before the system it was built on.
struct SerialDriverTest : ::testing::Test {
    test::FakeSystem sys;
    std::shared_ptr<test::FakeTtyIo> io = std::make_shared<test::FakeTtyIo>();
    std::string com2 = sys.path("dev/ttyS1");
    // Refers into the fake's map, so it stays good when other ports are added, and assigning to it
    // resets the record in place.
    test::FakeTtyIo::Device& dev = io->at(com2);
    std::unique_ptr<SerialDriverBackend> backend;
    InstrumentState state;
    std::unique_ptr<UartAccess> uart;

    // Some tests call this again midway for a fresh backend. Only the attributes of `dev` are
    // reset then; its log, lines and error fields carry over, and replacing a backend whose device
    // is open logs a "close".
    void SetUp() override {
        sys.console("ttyS0");
        sys.node("ttyS0");
        sys.node("ttyS1");
        // Deliberately unlike what the backend needs, with a 7-bit frame, parity, echo and line
        // editing, so that a test can tell which flags were changed on opening and which were
        // left.
        dev.attributes.c_cflag = CS7 | PARENB | B9600;
        dev.attributes.c_lflag = ECHO | ICANON;
        backend =
            std::make_unique<SerialDriverBackend>(sys.devices(), ConsoleGuard(sys.sysfs()), io);
        // deriveUartBase() turns the port number into the address used for register access, so a
        // test that changes PortNumber has to call it again.
        state.PortNumber = 2;
        uart = std::make_unique<UartAccess>(state, *backend, nullptr);
        uart->deriveUartBase();
    }
    // Needs a log that begins with the opening of the device and holds at least those three calls.
    std::vector<std::string> callsAfterOpen() {
        return {dev.calls.begin() + 3, dev.calls.end()};  // open, tcsetattr, TIOCMBIC
    }
};

}  // namespace

// Outputs and the remaining TIOCM bits must not leak into the status, hence the last row, which
// expects 0.
TEST(SerialLineFormat, StatusBitsComeFromTheFourInputLinesOnly) {
    const struct {
        int lines;
        std::uint8_t status;
    } cases[] = {{TIOCM_CAR, 0x80},
                 {TIOCM_RNG, 0x40},
                 {TIOCM_DSR, 0x20},
                 {TIOCM_CTS, 0x10},
                 {TIOCM_CAR | TIOCM_RNG | TIOCM_DSR | TIOCM_CTS, 0xF0},
                 {TIOCM_DTR | TIOCM_RTS | TIOCM_LE | TIOCM_ST | TIOCM_SR, 0x00}};
    for (const auto& c : cases) EXPECT_EQ(tty::modemStatusFromLines(c.lines), c.status) << c.lines;
}

// In the line control value, bits 0-1 are the data length minus 5, bit 2 the stop bits, bit 3
// parity on, bit 4 even, bit 5 stick. So 0x2F is 8 data bits, 2 stop bits and stick parity with
// bit 4 clear, which termios writes as CMSPAR with PARODD: mark.
TEST(SerialLineFormat, LineControlValuesBecomeTheFrameAndKeepOtherFlags) {
    const tcflag_t other = CLOCAL | CREAD | HUPCL | B9600;
    const struct {
        std::uint8_t lcr;
        tcflag_t frame;
    } cases[] = {
        {0x03, CS8},                                      // square wave: 8N1
        {0x1F, CS8 | CSTOPB | PARENB},                    // 8 data, even parity, 2 stop
        {0x2F, CS8 | CSTOPB | PARENB | PARODD | CMSPAR},  // parity always 1 (mark)
        {0x3B, CS8 | PARENB | CMSPAR},                    // parity always 0 (space)
        {0x0A, CS7 | PARENB | PARODD},                    // odd parity
        {0x01, CS6},                                      // 6N1
        {0x00, CS5},
    };
    // The flags passed in already carry parity and a second stop bit. A mapping that only added
    // bits would fail the 0x03 row, which expects plain CS8.
    for (const auto& c : cases)
        EXPECT_EQ(tty::controlFlagsFor(other | CS5 | PARODD | CMSPAR | CSTOPB | PARENB, c.lcr),
                  other | c.frame)
            << std::hex << int(c.lcr);
}

TEST_F(SerialDriverTest, OpensOnFirstAccessRawAndLocalWithTheOutputsDropped) {
    EXPECT_TRUE(dev.calls.empty()) << "nothing is opened before the registers are used";
    dev.lines = TIOCM_DTR | TIOCM_RTS;  // as the first open of a tty leaves them
    uart->readModemStatus();
    // The second read must reuse the open handle, which is why one open is expected below.
    uart->readModemStatus();
    EXPECT_EQ(dev.opens, 1);
    // Only the first three calls are compared, because the status reads add their own TIOCMGET
    // after them.
    EXPECT_EQ(std::vector<std::string>(dev.calls.begin(), dev.calls.begin() + 3),
              (std::vector<std::string>{"open", "tcsetattr", "TIOCMBIC DTR|RTS"}));
    EXPECT_EQ(dev.lines, 0);
    const termios& t = dev.attributes;
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_FALSE(t.c_lflag & (ECHO | ICANON)) << "what comes in must not be echoed onto TX";
    EXPECT_EQ(t.c_cflag & CBAUD, tcflag_t{B9600}) << "the rate waits for a divisor";
    EXPECT_TRUE(backend->isOpen(kCom2));
}

// The first read has nothing to compare with, so it shows levels without change bits. In the third
// step DCD and RI fall while DSR and CTS rise, giving 0x30 plus all four change bits, 0x3F. RI
// rising in the fourth sets no bit, since the 8250 flags only its trailing edge; its fall in the
// last gives 0x04.
TEST_F(SerialDriverTest, ReadsTheInputsWithChangeBitsAgainstTheLastRead) {
    const struct {
        int lines;
        std::uint8_t status;
    } steps[] = {{TIOCM_CAR | TIOCM_RNG, 0xC0},
                 {TIOCM_CAR | TIOCM_RNG, 0xC0},
                 {TIOCM_DSR | TIOCM_CTS, 0x30 | 0x08 | 0x04 | 0x02 | 0x01},
                 {TIOCM_DSR | TIOCM_CTS | TIOCM_RNG, 0x70},
                 {0, 0x02 | 0x01 | 0x04}};
    for (const auto& s : steps) {
        // Set directly rather than through changeInputs(), so the counters stand still and the
        // change bits have to come from the levels alone.
        dev.lines = s.lines;
        EXPECT_EQ(uart->readModemStatus(), s.status) << s.lines;
    }
}

// The current lines are read first and written back in a single TIOCMSET. DTR and RTS therefore
// switch together, and the bits the driver owns survive the write.
TEST_F(SerialDriverTest, EachModemControlWriteIsOneChangeOfTheLinesKeepingTheDriversOwn) {
    uart->readModemStatus();
    dev.lines = tty::kOut2Line | TIOCM_CTS;  // the driver's interrupt gate, and an input
    // Drops the opening calls and the first status read, so that each step's log can be compared
    // whole.
    dev.calls.clear();
    const struct {
        std::function<void()> operation;
        const char* set;
        int lines;
    } steps[] = {
        {[&] { uart->writeModemControl(true, true); }, "TIOCMSET DTR|RTS|OUT2",
         TIOCM_DTR | TIOCM_RTS | tty::kOut2Line},
        {[&] { uart->writeModemControl(false, false); }, "TIOCMSET OUT2", tty::kOut2Line},
        {[&] { uart->writeModemControl(true, false); }, "TIOCMSET DTR|OUT2",
         TIOCM_DTR | tty::kOut2Line},
        {[&] { uart->toggleModemControl(0x02); }, "TIOCMSET DTR|RTS|OUT2",
         TIOCM_DTR | TIOCM_RTS | tty::kOut2Line},
        {[&] { uart->toggleModemControl(0x01); }, "TIOCMSET RTS|OUT2", TIOCM_RTS | tty::kOut2Line},
        {[&] { backend->writeRegister(kCom2 + 4, 0x1C); }, "TIOCMSET OUT2|LOOP",
         tty::kOut2Line | tty::kLoopLine},  // loopback; OUT1 and OUT2 stay the driver's
        {[&] { backend->writeRegister(kCom2 + 4, 0x08); }, "TIOCMSET OUT2", tty::kOut2Line},
    };
    for (const auto& step : steps) {
        step.operation();
        const bool loopOn = step.lines & tty::kLoopLine;
        std::vector<std::string> expected{"TIOCMGET", step.set};
        if (loopOn) expected.push_back("TIOCMGET");  // did the driver take the loopback bit?
        EXPECT_EQ(dev.calls, expected);
        // CTS stays in every step because a TIOCMSET cannot move an input.
        EXPECT_EQ(dev.lines, step.lines | TIOCM_CTS) << step.set;
        dev.calls.clear();
    }
    // The register reads back the last value written to it, not the lines: OUT2 was on throughout
    // because of the driver.
    EXPECT_EQ(backend->readRegister(kCom2 + 4), 0x08);
    // RTS (0x02) with OUT2 (0x08), as left by the last toggle. The two writes made straight to the
    // backend bypass UartAccess and do not alter this state.
    EXPECT_EQ(state.ModemControl, 0x0A);
    EXPECT_TRUE(backend->notes().empty());
}

// With a base of 115200 the UART divisor can be handed over unchanged. Linux applies a custom
// divisor only while ASYNC_SPD_CUST is set and the termios speed is B38400, so the test expects
// both, with the divisor in place before tcsetattr selects that speed.
TEST_F(SerialDriverTest, ExactDivisorGoesThroughTheDriversCustomDivisor) {
    serial_struct info{};
    info.baud_base = 115200;
    info.flags = ASYNC_SKIP_TEST;
    dev.serial = info;

    uart->programLineFormat(1000, 0x1F);
    EXPECT_EQ(callsAfterOpen(), (std::vector<std::string>{"TIOCSSERIAL 1000", "tcsetattr"}));
    // The flag is added to those already present; ASYNC_SKIP_TEST has to survive.
    EXPECT_EQ(dev.serial->flags, ASYNC_SKIP_TEST | ASYNC_SPD_CUST);
    EXPECT_EQ(cfgetospeed(&dev.attributes), speed_t{B38400});
    EXPECT_EQ(dev.attributes.c_cflag & (CSIZE | CSTOPB | PARENB | PARODD | CMSPAR),
              tcflag_t{CS8 | CSTOPB | PARENB});
    ASSERT_TRUE(backend->achievedRate(kCom2));
    EXPECT_TRUE(backend->achievedRate(kCom2)->exact);
    EXPECT_EQ(backend->achievedRate(kCom2)->text, "115200/1000 = 115,2 бит/с (точно)");
    // The rate is known per UART, so asking for COM1 yields nothing.
    EXPECT_FALSE(backend->achievedRate(0x3F8));

    backend.reset();  // a later user of the port must not inherit the custom rate
    // The flags must be restored while the handle is still open, since "close" is the last call in
    // the log.
    EXPECT_EQ(dev.serial->flags, ASYNC_SKIP_TEST);
    EXPECT_EQ(dev.calls.back(), "close");
}

// A custom divisor is used only if it comes out whole: a base of 24000000 at divisor 3 (38400
// bit/s) gives 625, but at divisor 1000 (115.2 bit/s) it gives 208333.3, so the rounded rate 115
// is requested instead. Rounding goes to the nearest: 115200/65535 is about 1.76 and becomes 2. In
// the last row the driver accepts the divisor without keeping it, which must also lead to the
// rounded rate.
TEST_F(SerialDriverTest, WithoutAnExactCustomDivisorTheNearestRateIsTaken) {
    const struct {
        int baudBase;  // 0: the driver has no serial info
        bool keepsCustom;
        std::uint16_t divisor;
        std::string call, text;
    } cases[] = {
        {0, true, 1000, "BOTHER 115", "115200/1000 ≈ 115 бит/с"},
        {0, true, 12, "BOTHER 9600", "115200/12 = 9600 бит/с (точно)"},
        {0, true, 7, "BOTHER 16457", "115200/7 ≈ 16457 бит/с"},
        {0, true, 65535, "BOTHER 2", "115200/65535 ≈ 2 бит/с"},
        {24000000, true, 1000, "BOTHER 115", "115200/1000 ≈ 115 бит/с"},
        {24000000, true, 3, "TIOCSSERIAL 625", "115200/3 = 38400 бит/с (точно)"},
        {115200, false, 1000, "BOTHER 115", "115200/1000 ≈ 115 бит/с"},
    };
    for (const auto& c : cases) {
        // The device stays open from row to row, so programming has to notice the changed serial
        // settings by itself.
        dev.serial.reset();
        if (c.baudBase) {
            serial_struct info{};
            info.baud_base = c.baudBase;
            dev.serial = info;
        }
        dev.keepsCustomDivisor = c.keepsCustom;
        dev.calls.clear();
        uart->programLineFormat(c.divisor, 0x03);
        // Searched for rather than compared with the whole log, because the first row's log also
        // holds the opening calls.
        EXPECT_NE(std::find(dev.calls.begin(), dev.calls.end(), c.call), dev.calls.end())
            << c.divisor << " at " << c.baudBase;
        ASSERT_TRUE(backend->achievedRate(kCom2));
        EXPECT_EQ(backend->achievedRate(kCom2)->text, c.text);
        EXPECT_EQ(backend->description(), "Драйвер: " + com2 + ", " + c.text);
    }
}

TEST_F(SerialDriverTest, FrameAloneIsReprogrammedWithoutTouchingTheRate) {
    uart->programLineFormat(1000, 0x03);
    dev.calls.clear();
    backend->writeRegister(kCom2 + 3, 0x03);  // nothing new
    EXPECT_TRUE(dev.calls.empty());
    backend->writeRegister(kCom2 + 3, 0x01);
    // A lone tcsetattr: a new frame must not request the rate again, and the achieved rate stays
    // as it was.
    EXPECT_EQ(dev.calls, (std::vector<std::string>{"tcsetattr"}));
    EXPECT_EQ(dev.attributes.c_cflag & CSIZE, tcflag_t{CS6});
    EXPECT_EQ(backend->achievedRate(kCom2)->text, "115200/1000 ≈ 115 бит/с");
}

TEST_F(SerialDriverTest, KnowsTheFormatTheUartWasProgrammedWithUntilTheDeviceCloses) {
    backend->writeRegister(kCom2 + 3, 0x1F);
    EXPECT_EQ(backend->programmedFormat(kCom2), std::nullopt) << "a frame, but no divisor yet";
    uart->programLineFormat(60000, 0x03);
    EXPECT_EQ(backend->programmedFormat(kCom2), (LineFormat{60000, 0x03}));
    backend->writeRegister(kCom2 + 3, 0x2F);  // a new frame at the same divisor
    EXPECT_EQ(backend->programmedFormat(kCom2), (LineFormat{60000, 0x2F}));
    // 0x3E8 is COM3, which was never programmed.
    EXPECT_EQ(backend->programmedFormat(0x3E8), std::nullopt) << "another UART";
    dev.modemError = EIO;  // the device fails and is closed
    EXPECT_ANY_THROW(uart->readModemStatus());
    EXPECT_EQ(backend->programmedFormat(kCom2), std::nullopt);
}

// The TIOCMBIC made while opening already meets the refusal, so the backend knows before the first
// status read and makes no further modem call. TIOCM_CAR is set on the device to show that the
// zero read does not come from it.
TEST_F(SerialDriverTest, DeviceWithoutModemLinesReadsLowAndSaysSoOnce) {
    for (int error : {EINVAL, ENOTTY}) {
        // A fresh backend for each error, since the refusal and its note are remembered. The log
        // is cleared afterwards because dropping the previous backend adds a "close".
        SetUp();
        dev.calls.clear();
        dev.modemError = error;
        dev.lines = TIOCM_CAR;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(uart->readModemStatus(), 0);
        uart->writeModemControl(true, true);
        // The written value is remembered even though no line moved: DTR, RTS and OUT2 make 0x0B.
        EXPECT_EQ(backend->readRegister(kCom2 + 4), 0x0B);
        EXPECT_EQ(dev.calls, (std::vector<std::string>{"open", "tcsetattr", "TIOCMBIC DTR|RTS"}))
            << "no modem call after the first refusal";
        ASSERT_EQ(backend->notes().size(), 1u);
        EXPECT_EQ(backend->notes()[0], "Устройство COM2 (" + com2 +
                                           ") не поддерживает линии модема: входы читаются как "
                                           "низкий уровень, выходы 2 и 3 не действуют");
    }
}

TEST_F(SerialDriverTest, LoopbackRefusedOrIgnoredByTheDriverIsNotedAndTheLinesStillWork) {
    for (const bool refused : {true, false}) {
        SetUp();
        // A refusal rejects the whole TIOCMSET, DTR included, so the lines need another call
        // without the loopback bit. A driver that ignores the bit reports success, and only
        // reading the lines back shows that it is missing.
        dev.loopError = refused ? EINVAL : 0;
        dev.keepsLoop = false;
        backend->writeRegister(kCom2 + 4, 0x11);
        EXPECT_EQ(dev.lines, TIOCM_DTR);
        backend->writeRegister(kCom2 + 4, 0x01);
        // Asks for loopback a second time after it was switched off; the note must not be
        // repeated.
        backend->writeRegister(kCom2 + 4, 0x13);
        EXPECT_EQ(dev.lines, TIOCM_DTR | TIOCM_RTS);
        ASSERT_EQ(backend->notes().size(), 1u);
        EXPECT_EQ(backend->notes()[0],
                  "Устройство COM2 (" + com2 + ") не поддерживает режим петли UART");
    }
}

TEST_F(SerialDriverTest, FailuresNameThePortAndTheNextAccessTriesAgain) {
    const struct {
        int error;
        const char* reason;
    } opens[] = {{EACCES, "нет доступа (нужно членство в группе dialout)"},
                 {ENOENT, "устройство не найдено"},
                 {ENOTDIR, "устройство не найдено"},
                 {EISDIR, "это каталог, а не устройство"},
                 {EBUSY, "устройство занято"}};
    // Every round throws from the open itself and the next one tries again. These attempts do not
    // count in `opens`, which is why 2 is expected at the end.
    for (const auto& c : opens) {
        dev.openError = c.error;
        EXPECT_EQ(failureOf([&] { uart->readModemStatus(); }),
                  "Не удалось открыть порт COM2 (" + com2 + "): " + c.reason);
    }
    dev.openError = 0;
    uart->readModemStatus();
    // EPERM means neither missing modem lines nor a vanished device: the handle is closed, but the
    // next access may open it again without the port being chosen anew.
    dev.modemError = EPERM;
    EXPECT_EQ(failureOf([&] { uart->readModemStatus(); }),
              "Ошибка чтения линий модема порта COM2 (" + com2 +
                  "): нет доступа (нужно членство в группе dialout)");
    EXPECT_EQ(dev.calls.back(), "close");
    EXPECT_FALSE(backend->isOpen(kCom2));
    dev.modemError = 0;
    uart->readModemStatus();
    EXPECT_EQ(dev.opens, 2);
    EXPECT_TRUE(backend->isOpen(kCom2));
}

// A device that goes away (it hangs up, or answers EIO) is given up on: every access says so in
// one text, nothing is reopened behind the user's back, and choosing the port tries it again.
TEST_F(SerialDriverTest, AVanishedDeviceIsLostUntilItsPortIsChosenAgain) {
    const std::string lost = "Связь с портом COM2 (" + com2 +
                             ") потеряна: устройство отключено. Чтобы подключиться снова, "
                             "выберите этот порт в меню «Порт»";
    const struct {
        const char* how;
        std::function<void()> vanish;
        std::function<void()> access;
    } cases[] = {
        {"hung up", [&] { dev.hungUp = true; }, [&] { uart->readModemStatus(); }},
        {"EIO on the status", [&] { dev.modemError = EIO; }, [&] { uart->readModemStatus(); }},
        {"ENXIO on the outputs", [&] { dev.modemError = ENXIO; },
         [&] { uart->writeModemControl(true, false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Wipes the record, including the log and `opens`, but closes nothing: from the second
        // case on, the backend still holds the handle it opened at the end of the previous one.
        dev = {};
        uart->readModemStatus();
        ASSERT_TRUE(backend->isOpen(kCom2));
        c.vanish();
        EXPECT_EQ(failureOf(c.access), lost);
        EXPECT_EQ(dev.calls.back(), "close");
        dev = {};  // back again, perhaps as another device
        EXPECT_EQ(failureOf([&] { uart->readModemStatus(); }), lost);
        EXPECT_EQ(failureOf([&] { uart->programLineFormat(1000, 0x03); }), lost);
        // The device would answer again by now, so a count of 0 shows that the accesses failed
        // without trying to open it.
        EXPECT_EQ(dev.opens, 0);
        EXPECT_EQ(backend->description(), "Драйвер: " + com2 + " — связь потеряна");

        backend->portChosen(0x3F8);  // another port: still lost
        EXPECT_EQ(failureOf([&] { uart->readModemStatus(); }), lost);
        backend->portChosen(kCom2);
        // An empty text means that nothing was thrown.
        EXPECT_EQ(failureOf([&] { uart->readModemStatus(); }), "");
        EXPECT_EQ(dev.opens, 1);
        EXPECT_EQ(backend->description(), "Драйвер: " + com2);
    }

    // Without modem lines a write sets nothing, yet a pattern on such a device (a
    // pseudo-terminal) learns that it vanished; the command line's text names no menu.
    SetUp();
    // Empty advice removes the closing sentence about the menu from the message expected below.
    backend->setReconnectAdvice({});
    // EINVAL marks the modem lines as missing, after which writes make no modem call. A later
    // hang-up can then be noticed only through hungUp().
    dev.modemError = EINVAL;
    uart->writeModemControl(true, false);
    EXPECT_TRUE(backend->modemLinesMissing(kCom2));
    dev.hungUp = true;
    EXPECT_EQ(failureOf([&] { uart->writeModemControl(false, true); }),
              "Связь с портом COM2 (" + com2 + ") потеряна: устройство отключено");
}

// SetUp() made ttyS0 the console. The empty log shows that the refusal comes before open(), which
// matters because opening a tty can already move DTR and RTS.
TEST_F(SerialDriverTest, TheConsoleIsRefusedBeforeAnythingIsOpened) {
    state.PortNumber = 1;
    uart->deriveUartBase();
    const std::string refusal =
        "Порт COM1 (" + sys.path("dev/ttyS0") + ") — системная консоль; работа с ним запрещена";
    EXPECT_EQ(failureOf([&] { uart->readModemStatus(); }), refusal);
    EXPECT_EQ(failureOf([&] { uart->programLineFormat(1000, 0x03); }), refusal);
    EXPECT_TRUE(io->at(sys.path("dev/ttyS0")).calls.empty());
}

TEST_F(SerialDriverTest, OtherRegistersAnswerSensiblyAndForeignPortsFloat) {
    EXPECT_EQ(backend->description(), "Драйвер: " + com2);
    // 0x2F0 lies below COM2's eight registers. An address no UART claims reads 0xFF, and a write
    // to it must not open anything.
    EXPECT_EQ(backend->readRegister(0x2F0), 0xFF);
    backend->writeRegister(0x2F0, 0x00);
    EXPECT_TRUE(dev.calls.empty());

    // Holding register and transmitter both empty (0x20 and 0x40), so code that polls before
    // sending can go on.
    EXPECT_EQ(backend->readRegister(kCom2 + 5), 0x60);
    // Bit 0 set means no interrupt is pending.
    EXPECT_EQ(backend->readRegister(kCom2 + 2), 0x01);
    backend->writeRegister(kCom2 + 7, 0x42);
    EXPECT_EQ(backend->readRegister(kCom2 + 7), 0x42);
    backend->writeRegister(kCom2 + 0, 0x55);  // a byte for the transmitter
    EXPECT_EQ(dev.calls.back(), "write 85");

    // Modem status is base 0x3E8 plus 6. Using it moves the description to COM3's device.
    backend->readRegister(0x3EE);  // COM3
    EXPECT_EQ(backend->description(), "Драйвер: " + sys.path("dev/ttyS2"));
}

// HUPCL makes the kernel drop DTR and RTS when the tty is closed for the last time, so keeping the
// lines means clearing that flag.
TEST_F(SerialDriverTest, KeepsTheLinesOnCloseOnlyWhenAsked) {
    dev.attributes.c_cflag |= HUPCL;
    uart->writeModemControl(true, true);
    EXPECT_TRUE(dev.attributes.c_cflag & HUPCL);  // the driver's default: drop DTR and RTS

    backend->keepModemLinesOnClose();  // the open device at once
    EXPECT_FALSE(dev.attributes.c_cflag & HUPCL);
    EXPECT_EQ(dev.lines & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR | TIOCM_RTS);

    test::FakeTtyIo::Device& com3 = io->at(sys.path("dev/ttyS2"));
    sys.node("ttyS2");
    // Set before the port is opened, so the request made while COM2 was open has to be remembered
    // and applied here. CS8 must remain: only HUPCL goes.
    com3.attributes.c_cflag = HUPCL | CS8;
    state.PortNumber = 3;
    uart->deriveUartBase();
    uart->writeModemControl(false, true);  // and a device opened later
    EXPECT_FALSE(com3.attributes.c_cflag & HUPCL);
    EXPECT_TRUE(com3.attributes.c_cflag & CS8);
}

// ---- line events ---------------------------------------------------------------------------

namespace {

// Takes events until `count` have come (or a few seconds passed, so a fault fails, not hangs).
std::vector<LineEvent> takeUntil(LineEventSource& source, std::size_t count) {
    std::vector<LineEvent> events;
    // May return more than `count` events, since a take is not limited to the number wanted; the
    // callers therefore check the exact size.
    for (int i = 0; i < 5000 && events.size() < count; ++i) {
        source.takeLineEvents(events);
        if (events.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return events;
}

template <typename Done>
bool waitFor(Done done) {
    // Tests before sleeping, so a condition that already holds costs no delay. On timeout the
    // result is false, which the caller has to assert.
    for (int i = 0; i < 5000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool hasRemark(const LineEventStatus& status, const std::string& part) {
    for (const std::string& r : status.remarks)
        if (r.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST_F(SerialDriverTest, TheWatcherWakesOnEachChangeAndReadsLinesAndCounters) {
    dev.lines = TIOCM_CTS;
    backend->startLineEvents(kCom2);
    ASSERT_EQ(takeUntil(*backend, 1).size(), 1u) << "the levels at the start";
    // The fake counts a wait and starts it under one lock, so once `waits` is seen here the
    // watcher is blocked. A change made earlier would not wake it.
    ASSERT_TRUE(waitFor([&] { return io->locked([&] { return dev.waits > 0; }); }));
    io->changeInputs(com2, TIOCM_CTS | TIOCM_DSR);
    std::vector<LineEvent> events = takeUntil(*backend, 1);
    ASSERT_EQ(events.size(), 1u);
    // DSR (0x20) has joined CTS (0x10); the counters below show one change, on DSR alone.
    EXPECT_EQ(events[0].lines, 0x30);
    EXPECT_TRUE(events[0].countsKnown);
    EXPECT_EQ(events[0].counts, (LineCounts{0, 1, 0, 0}));

    const LineEventStatus status = backend->lineEventStatus();
    EXPECT_EQ(status.mode, LineEventMode::Interrupts);
    EXPECT_GT(status.resolutionNs, 0);
    EXPECT_NE(status.resolutionText.find("измерено"), std::string::npos);
    backend->stopLineEvents();
    // An explicit stop of a running watch gives Off, unlike a watch that ended by itself.
    EXPECT_EQ(backend->lineEventStatus().mode, LineEventMode::Off);
}

// The watcher wakes a consumer sleeping on the backend's descriptor at each change, and only
// then: between changes there is nothing to wake for.
TEST_F(SerialDriverTest, AConsumerSleepsOnTheWakeDescriptorBetweenChanges) {
    const int fd = backend->lineEventWakeFd();
    ASSERT_GE(fd, 0);
    auto readable = [&](int timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) == 1;
    };
    backend->startLineEvents(kCom2);
    ASSERT_TRUE(readable(5000)) << "the levels at the start";
    ASSERT_EQ(takeUntil(*backend, 1).size(), 1u);
    ASSERT_TRUE(waitFor([&] { return io->locked([&] { return dev.waits > 0; }); }));
    EXPECT_FALSE(readable(50)) << "taken: nothing more to wake for";
    io->changeInputs(com2, TIOCM_CAR);
    ASSERT_TRUE(readable(5000));
    std::vector<LineEvent> events;
    // Taking the events must also make the descriptor unreadable again, or a consumer sleeping in
    // poll() would spin.
    backend->takeLineEvents(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].lines, 0x80);
    EXPECT_FALSE(readable(0));
    // A device that goes away wakes it too, to learn that the watch has ended.
    io->failWaits(com2, EIO);
    ASSERT_TRUE(readable(5000));
    EXPECT_TRUE(waitFor([&] { return backend->lineEventStatus().mode == LineEventMode::Ended; }));
    backend->stopLineEvents();
}

TEST_F(SerialDriverTest, ADeviceThatCannotWaitIsPolledAndSaysSo) {
    dev.canWait = false;
    dev.countsKnown = false;
    // In nanoseconds, thus 200 µs; the status has to give the same figure as its resolution.
    backend->setPollPeriodNs(200'000);
    backend->startLineEvents(kCom2);
    ASSERT_TRUE(
        waitFor([&] { return backend->lineEventStatus().mode == LineEventMode::Sampling; }));
    io->changeInputs(com2, TIOCM_CAR);
    // The first event holds the levels at the start, the second the rise of DCD.
    std::vector<LineEvent> events = takeUntil(*backend, 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].lines, 0x80);
    EXPECT_FALSE(events[1].countsKnown);
    const LineEventStatus status = backend->lineEventStatus();
    EXPECT_TRUE(hasRemark(status, "TIOCMIWAIT не поддерживается")) << status.remarks.size();
    EXPECT_TRUE(hasRemark(status, "TIOCGICOUNT не поддерживается"));
    EXPECT_EQ(status.resolutionNs, 200'000);
}

TEST_F(SerialDriverTest, AVanishedDeviceEndsTheWatchWithARemarkAndNoFailure) {
    backend->startLineEvents(kCom2);
    ASSERT_TRUE(waitFor([&] { return io->locked([&] { return dev.waits > 0; }); }));
    io->failWaits(com2, EIO);
    ASSERT_TRUE(waitFor([&] { return backend->lineEventStatus().mode == LineEventMode::Ended; }));
    EXPECT_TRUE(hasRemark(backend->lineEventStatus(), "события входов прекращены"));
    backend->stopLineEvents();
    // Stopping a watch that already ended keeps Ended rather than turning it into Off, so the user
    // can still see that it broke off.
    EXPECT_EQ(backend->lineEventStatus().mode, LineEventMode::Ended);
}

TEST_F(SerialDriverTest, ChangingThePortOrQuittingEndsAWatcherBlockedInItsWait) {
    sys.node("ttyS2");
    backend->startLineEvents(kCom2);
    ASSERT_TRUE(waitFor([&] { return io->locked([&] { return dev.waits > 0; }); }));
    backend->startLineEvents(0x3E8);  // COM3: the COM2 watcher is woken and ends first
    const std::string com3 = sys.path("dev/ttyS2");
    ASSERT_TRUE(waitFor([&] { return io->locked([&] { return io->at(com3).waits > 0; }); }));
    // The COM2 watcher entered a single wait: once interrupted it left instead of waiting again.
    EXPECT_EQ(io->locked([&] { return dev.waits; }), 1);
    // The destructor has to wake the blocked thread before it can finish; if it did not, the test
    // would hang here. Reaching the next line is the whole check.
    backend.reset();  // quits with the COM3 watcher still waiting
    SUCCEED();
}

TEST_F(SerialDriverTest, EachStatusReadSetsTheChangeBitOfACountedChangeItDidNotSee) {
    uart->readModemStatus();
    // Up and down again: both reads find DSR low, so comparing levels shows nothing and only the
    // counter, grown by 2, gives the pulse away.
    io->changeInputs(com2, TIOCM_DSR);
    io->changeInputs(com2, 0);  // a DSR pulse between two reads
    EXPECT_EQ(uart->readModemStatus(), uart::kMsrDeltaDsr);
    EXPECT_EQ(backend->lastChangeCounts(kCom2), (LineCounts{0, 2, 0, 0}));
    // The previous read made the new counts its baseline, so the same pulse is not reported twice.
    EXPECT_EQ(uart->readModemStatus(), 0);
}

TEST_F(SerialDriverTest, AUsbAdaptersLatencyTimerIsStatedWithTheWayToLowerIt) {
    EXPECT_FALSE(readUsbLatency(sys.sysfs(), com2)) << "an 8250 port has no such setting";
    const std::string usb = sys.node("ttyUSB0");
    sys.write("sys/class/tty/ttyUSB0/device/latency_timer", "16\n");
    const std::optional<UsbLatency> latency = readUsbLatency(sys.sysfs(), usb);
    ASSERT_TRUE(latency);
    EXPECT_EQ(latency->ms, 16);
    EXPECT_EQ(latency->remark,
              "Адаптер USB (ttyUSB0) сообщает об изменениях входов с задержкой до 16 мс "
              "(latency_timer); чтобы уменьшить её: echo 1 | sudo tee "
              "/sys/bus/usb-serial/devices/ttyUSB0/latency_timer");
    sys.write("sys/class/tty/ttyUSB0/device/latency_timer", "1\n");
    // At 1 ms there is nothing left to lower, so the remark no longer carries the command.
    EXPECT_EQ(readUsbLatency(sys.sysfs(), usb)->remark.find("sudo"), std::string::npos);

    sys.write("sys/class/tty/ttyUSB0/device/latency_timer", "16\n");
    PortDevices devices = sys.devices();
    // Points COM2 at the USB adapter in a copy of the port table, which leaves the fixture's own
    // backend on ttyS1.
    devices.setDevicePath(2, usb);
    SerialDriverBackend adapter(devices, ConsoleGuard(sys.sysfs()), io);
    adapter.startLineEvents(kCom2);
    const LineEventStatus status = adapter.lineEventStatus();
    EXPECT_TRUE(hasRemark(status, "latency_timer"));
    // The trailing-edge rule for RI belongs to the 8250 and is not assumed for a USB adapter.
    EXPECT_FALSE(status.riTrailingEdgesOnly);
    // 16 ms in nanoseconds: the adapter's latency sets the floor of the stated resolution. It is
    // waited for because the figure need not be there as soon as the watch starts.
    ASSERT_TRUE(waitFor([&] { return adapter.lineEventStatus().resolutionNs >= 16'000'000; }));
}

TEST_F(SerialDriverTest, ChoosingAnotherPortEndsTheWatchAndSaysWhy) {
    backend->startLineEvents(kCom2);
    ASSERT_TRUE(waitFor([&] { return io->locked([&] { return dev.waits > 0; }); }));
    backend->portChosen(kCom2);  // the same port: the watch goes on
    EXPECT_EQ(backend->lineEventStatus().mode, LineEventMode::Interrupts);
    // The status is read straight after this call without waiting, so the watch must have ended by
    // the time portChosen() returns.
    backend->portChosen(0x3E8);
    const LineEventStatus status = backend->lineEventStatus();
    EXPECT_EQ(status.mode, LineEventMode::Ended);
    EXPECT_TRUE(
        hasRemark(status, "Выбран порт COM3: события входов COM2 (" + com2 + ") прекращены"));
}
