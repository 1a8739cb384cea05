// The hardware as the program assembles it: the chosen backend's registers and the serial
// component that goes with them.

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <QLabel>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "analyzer/ui/main_window.h"
#include "app/backend_panel.h"
#include "app/hardware.h"
#include "app/start_up.h"
#include "core/backends/backend_options.h"
#include "core/clock.h"
#include "core/instrument_state.h"
#include "core/qt/failure_boundary.h"
#include "core/uart_access.h"
#include "generator/ui/output_lines_window.h"
#include "tests/support/fake_realtime.h"
#include "tests/support/pump.h"

using namespace kv;

namespace {

// The base address of COM2's registers; a register's own offset is added to it.
constexpr std::uint16_t kCom2 = 0x2F8;

BackendOptions simulation() {
    BackendOptions options;
    options.backend = BackendKind::Simulated;
    return options;
}

// The order of the members matters: the hardware is built on the clock, and the access object on
// the state and the hardware's registers. They are destroyed in reverse, so nothing outlives what
// it refers to.
struct SimulatedHardware : ::testing::Test {
    FakeClock clock;
    std::unique_ptr<Hardware> hw = makeHardware(simulation(), clock, nullptr);
    InstrumentState state;
    UartAccess uart{state, *hw->backend.registers, {}};

    // The port number must be set before the base address is derived from it. The serial component
    // is opened on the same port, because the tests program the line through the registers but
    // send the bytes through the component.
    SimulatedHardware() {
        state.PortNumber = 2;
        uart.deriveUartBase();
        hw->comm->setCommPort(2);
        hw->comm->open();
    }
    std::uint8_t lineStatus() {
        return hw->backend.registers->readRegister(kCom2 + uart::kLineStatus);
    }
    // Microseconds to the clock's nanoseconds; what is left below a nanosecond is cut off.
    static std::int64_t us(double micros) { return static_cast<std::int64_t>(micros * 1000); }
};

// At divisor 12 a bit lasts 104.17 µs and an 8N1 frame 1041.7 µs.
TEST_F(SimulatedHardware, TheLineStatusFollowsTheTransmitLine) {
    // Divisor 12 gives 115200 / 12 = 9600 bit/s, and 0x03 selects 8 data bits, no parity and one
    // stop bit. In the status, 0x20 means that the holding register is empty and 0x40 that the
    // shift register is empty too, so an idle line reads 0x60.
    uart.programLineFormat(12, 0x03);
    EXPECT_EQ(lineStatus(), 0x60) << "nothing sent yet";
    hw->comm->sendString("\x55\x55\x55");
    struct Moment {
        double atUs;
        std::uint8_t status;
        const char* what;
    };
    // The three frames end at about 1042, 2083 and 3125 µs. The moments at 2100 and 3130 lie just
    // after the second and third ends, and 3100 falls inside the last stop bit, which begins at
    // about 3021 µs.
    const Moment moments[] = {
        {0, 0x00, "two bytes wait behind the first"},
        {1500, 0x00, "the third byte still waits"},
        {2100, 0x20, "the third byte is in the shift register"},
        {3100, 0x20, "its stop bit is still going out"},
        {3130, 0x60, "everything has left"},
    };
    // The table gives times from the start but the clock moves by steps, so each row advances by
    // the difference: 1500, then 600, then 1000 µs. The rows must therefore stay in ascending
    // order.
    std::int64_t now = 0;
    for (const Moment& m : moments) {
        clock.advanceNs(us(m.atUs) - now);
        now = us(m.atUs);
        EXPECT_EQ(lineStatus(), m.status) << m.what << " at " << m.atUs << " µs";
    }
}

TEST_F(SimulatedHardware, ADivisorLoadedWhileBytesWaitRetimesThem) {
    uart.programLineFormat(12, 0x03);
    hw->comm->sendString("\x55\x55\x55");
    clock.advanceNs(us(500));
    uart.programLineFormat(24, 0x03);  // the first frame ends at the old rate, two follow at half
    // Divisor 24 doubles a frame to 2083 µs. The first frame still ends at 1042 µs, the second at
    // 3125 and the third at 5208, so the moments checked, 3200 and 5210, fall just after the last
    // two ends.
    clock.advanceNs(us(3200 - 500));
    EXPECT_EQ(lineStatus(), 0x20) << "the last frame began at 3125 µs and lasts 2083 µs";
    clock.advanceNs(us(5210 - 3200));
    EXPECT_EQ(lineStatus(), 0x60);
}

// A pseudo-terminal as COM2 of the serial driver backend; COM1, COM3 and COM4 lead nowhere, so
// that nothing but the pseudo-terminal is ever opened.
struct PtyAsCom2 {
    int master = -1;
    // The slave side is held open too: on Linux, reading the master fails once no one has the
    // slave open.
    int slave = -1;
    std::string path;

    // If no pseudo-terminal can be had, the path stays empty, which SetUp checks before anything
    // is built on it.
    PtyAsCom2() {
        char name[128] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
    }
    ~PtyAsCom2() {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
    BackendOptions driverOptions() const {
        BackendOptions options;
        options.backend = BackendKind::Driver;
        for (int port : {1, 3, 4})
            options.devices.setDevicePath(port, "/nonexistent/kvillar-com" + std::to_string(port));
        options.devices.setDevicePath(2, path);
        return options;
    }
};

// The program on the serial driver backend with COM2 on a pseudo-terminal, as it starts: the
// output lines window opens COM2 once.
struct DriverHardware : ::testing::Test {
    PtyAsCom2 pty;
    std::vector<std::string> boxes;
    SteadyClock clock;
    std::unique_ptr<Hardware> hw;
    InstrumentState state;
    std::unique_ptr<UartAccess> uart;
    Windows windows;

    // The master is made non-blocking so that reading it dry returns instead of waiting. The
    // failure presenter is installed before the hardware and windows are made, so that failures
    // presented during the start are collected in boxes too.
    void SetUp() override {
        ASSERT_FALSE(pty.path.empty());
        ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
        setFailurePresenter([this](const std::string& text) { boxes.push_back(text); });
        hw = makeHardware(pty.driverOptions(), clock, nullptr);
        uart = std::make_unique<UartAccess>(state, *hw->backend.registers, MessageBoxFn{});
        windows = createWindows(state, *uart, clock, *hw->comm);
        EXPECT_EQ(windows.startUpFailures, std::vector<std::string>{}) << "the start was clean";
    }
    // The windows go first, as they were given the state, the access object and the serial
    // component, which are still alive here. The presenter captures this fixture, so it is taken
    // out before the fixture is gone.
    void TearDown() override {
        destroyWindows(windows);
        setFailurePresenter({});
    }
    // Null until the panel has been shown for the first time.
    const QLabel* backendPanel() const {
        return windows.form1->findChild<QLabel*>(QStringLiteral("BackendLabel"));
    }
};

TEST_F(DriverHardware, TheBackendsRemarksReachTheBackendPanel) {
    showBackendPanel(*windows.form1, *hw->backend.registers);
    const QLabel* panel = backendPanel();
    ASSERT_NE(panel, nullptr);
    const QString remark = QStringLiteral(
                               "Устройство COM2 (%1) не поддерживает линии модема: "
                               "входы читаются как низкий уровень, выходы 2 и 3 не "
                               "действуют")
                               .arg(QString::fromStdString(pty.path));
    EXPECT_EQ(panel->text(),
              QStringLiteral("Драйвер: %1 (замечаний: 1)").arg(QString::fromStdString(pty.path)));
    EXPECT_TRUE(panel->toolTip().contains(remark)) << panel->toolTip().toStdString();
    EXPECT_TRUE(panel->accessibleDescription().contains(remark));
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // The label found before the second call is examined again, so showing the panel twice must
    // neither replace that label nor repeat its remark.
    showBackendPanel(*windows.form1, *hw->backend.registers);
    EXPECT_EQ(panel->toolTip().count(remark), 1) << "each remark once";
}

// Time kept without real time is said once on the backend panel, beside the backend's remarks.
TEST_F(DriverHardware, TimeKeptWithoutRealTimeIsARemarkOnTheBackendPanel) {
    kv::test::FakeRealtime refused;
    refused.kitPresent = false;
    // The refusing request has to be in place before the thread start, which is what asks for real
    // time. The granted one is installed before the checks, since a failed ASSERT leaves the test
    // at once and would carry the refusal into later tests.
    kv::setRealtimeRequest(refused.request());
    kv::onTimeKeepingThreadStart();
    showBackendPanel(*windows.form1, *hw->backend.registers);
    showBackendPanel(*windows.form1, *hw->backend.registers);
    kv::test::installGrantedRealtime();
    const QLabel* panel = backendPanel();
    ASSERT_NE(panel, nullptr);
    // Two remarks: the pseudo-terminal's missing modem lines and the ordinary priority. Showing
    // the panel twice does not raise the number.
    EXPECT_TRUE(panel->text().endsWith(QStringLiteral("(замечаний: 2)")))
        << panel->text().toStdString();
    const QString remark = QStringLiteral(
        "Отсчёт времени идёт с обычным приоритетом (нет права на "
        "SCHED_FIFO (RLIMIT_RTPRIO 0, нет CAP_SYS_NICE); "
        "RealtimeKit не спрошен)");
    EXPECT_EQ(panel->toolTip().count(remark), 1) << panel->toolTip().toStdString();
    EXPECT_TRUE(boxes.empty()) << "never a box";
}

// A pseudo-terminal drains at once; the line as programmed (divisor 1000: 115.2 bit/s, 220
// square-wave bytes in 19.1 s) still sets the pace of "Непрерывно".
TEST_F(DriverHardware, ContinuousOutputWaitsForTheProgrammedLine) {
    std::size_t received = 0;
    auto readAll = [&] {
        char chunk[4096];
        ssize_t got = 0;
        // The loop ends when nothing is waiting, because a non-blocking read then returns -1.
        while ((got = ::read(pty.master, chunk, sizeof chunk)) > 0)
            received += static_cast<std::size_t>(got);
    };
    windows.form3->controls().continuousButton()->click();
    // The condition is never true, so the wait lasts its full second while the master is emptied
    // all along. A refill sent too early would thus be counted.
    test::pumpUntil(
        [&] {
            readAll();
            return false;
        },
        std::chrono::seconds(1));
    EXPECT_EQ(received, 220u) << "one string, and no refill before the line has sent it";
    windows.form3->controls().stopButton()->click();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace
