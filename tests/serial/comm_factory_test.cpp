/*
 * Checks both kinds of comm component a factory can build. The simulated one takes its line format
 * from the registers of a simulated UART, puts bits on a simulated line and reports the end of a
 * send through a hand-driven scheduler. The driver one opens a real pseudo-terminal, with a fake
 * sysfs deciding whether that device counts as the console.
 */
#include "generator/serial/comm_factory.h"

#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "core/instrument_state.h"
#include "core/uart_access.h"
#include "generator/serial/fake_scheduler.h"
#include "tests/support/fake_system.h"

namespace kv {
namespace {

TEST(SimulatedCommFactory, SendsInTheFormatTheUartWasProgrammedWith) {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    SimulatedUart uart(clock);
    SimTransmitLines lines;
    InstrumentState state;
    state.PortNumber = 3;
    UartAccess access(state, uart, {});
    // The base follows from PortNumber, so the port is set first.
    access.deriveUartBase();

    auto comm = makeSimulatedComm(uart, lines, clock, scheduler);
    int events = 0;
    comm->setOnCommEvent([&] { ++events; });
    comm->setCommPort(3);
    comm->open();
    access.programLineFormat(1000, 0x1F);  // after the open, as the generator does
    comm->sendString("\xDB\xFE");

    const SimTransmitter& line = lines.line(0x3E8);
    // 0x1F is 8 data bits, even parity and 2 stop bits, 12 bits a byte, lowest data bit first.
    // 0xDB has six ones, so its parity bit is 0; 0xFE has seven, so it is 1.
    EXPECT_EQ(line.sampleBits(0, 1000, 24), "011011011011001111111111");
    // 24 bits of 1000/115200 s each, about 208.3 ms; the LL keeps the product in 64 bits.
    const std::int64_t end = 24LL * 1000 * 1'000'000'000 / 115200;
    EXPECT_EQ(line.lastBitEndNs(), end);
    scheduler.advanceTo(end);
    EXPECT_EQ(events, 1);
}

TEST(DriverCommFactory, RefusesTheConsoleAndPortsOutsideTheTable) {
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    test::FakeSystem sys;
    sys.consoleAt(name);
    PortDevices devices;
    devices.setDevicePath(2, name);
    const ConsoleGuard guard(sys.sysfs());

    auto comm = makeDriverComm(devices, guard);
    comm->setCommPort(2);
    try {
        comm->open();
        // Not fatal, so the descriptors are still closed at the end.
        ADD_FAILURE() << "the console was opened";
    } catch (const Failure& f) {
        EXPECT_EQ(f.what(), consoleRefusalText(2, name));
    }
    EXPECT_FALSE(comm->isOpen());

    // Choosing a missing port is accepted; the refusal comes from open().
    comm->setCommPort(5);
    try {
        comm->open();
        ADD_FAILURE() << "port 5 was opened";
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), "Порта COM5 нет: есть COM1..COM4");
    }

    // The same device is fine once it is not the console.
    const ConsoleGuard noConsole(sys.sysfs() + "/none");
    auto other = makeDriverComm(devices, noConsole);
    other->setCommPort(2);
    other->open();
    EXPECT_TRUE(other->isOpen());
    other->close();
    ::close(master);
    ::close(slave);
}

}  // namespace
}  // namespace kv
