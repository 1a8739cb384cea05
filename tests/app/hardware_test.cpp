// The hardware as the program assembles it: the chosen backend's registers and the serial
// component that goes with them.

#include <gtest/gtest.h>

#include <memory>

#include "app/hardware.h"
#include "core/backends/backend_options.h"
#include "core/clock.h"
#include "core/instrument_state.h"
#include "core/uart_access.h"

using namespace kv;

namespace {

constexpr std::uint16_t kCom2 = 0x2F8;

struct SimulatedHardware : ::testing::Test {
    FakeClock clock;
    std::unique_ptr<Hardware> hw =
        makeHardware(parseBackendOptions({"--backend", "sim"}), clock, nullptr);
    InstrumentState state;
    UartAccess uart{state, *hw->backend.registers, {}};

    SimulatedHardware() {
        state.PortNumber = 2;
        uart.DeriveUartBase();
        hw->comm->setCommPort(2);
        hw->comm->open();
    }
    std::uint8_t lineStatus() {
        return hw->backend.registers->readRegister(kCom2 + uart::kLineStatus);
    }
    static std::int64_t us(double micros) { return static_cast<std::int64_t>(micros * 1000); }
};

// At divisor 12 a bit lasts 104.17 µs and an 8N1 frame 1041.7 µs.
TEST_F(SimulatedHardware, TheLineStatusFollowsTheTransmitLine) {
    uart.ProgramLineFormat(12, 0x03);
    EXPECT_EQ(lineStatus(), 0x60) << "nothing sent yet";
    hw->comm->sendString("\x55\x55\x55");
    struct Moment {
        double atUs;
        std::uint8_t status;
        const char* what;
    };
    const Moment moments[] = {
        {0, 0x00, "two bytes wait behind the first"},
        {1500, 0x00, "the third byte still waits"},
        {2100, 0x20, "the third byte is in the shift register"},
        {3100, 0x20, "its stop bit is still going out"},
        {3130, 0x60, "everything has left"},
    };
    std::int64_t now = 0;
    for (const Moment& m : moments) {
        clock.advanceNs(us(m.atUs) - now);
        now = us(m.atUs);
        EXPECT_EQ(lineStatus(), m.status) << m.what << " at " << m.atUs << " µs";
    }
}

TEST_F(SimulatedHardware, ADivisorLoadedWhileBytesWaitRetimesThem) {
    uart.ProgramLineFormat(12, 0x03);
    hw->comm->sendString("\x55\x55\x55");
    clock.advanceNs(us(500));
    uart.ProgramLineFormat(24, 0x03);  // the first frame ends at the old rate, two follow at half
    clock.advanceNs(us(3200 - 500));
    EXPECT_EQ(lineStatus(), 0x20) << "the last frame began at 3125 µs and lasts 2083 µs";
    clock.advanceNs(us(5210 - 3200));
    EXPECT_EQ(lineStatus(), 0x60);
}

}  // namespace
