/*
 * Checks which UART registers are accessed, in which order and with which values. A fake register
 * set logs each read and write, and the fixture joins it to a UartAccess, the shared state and a
 * list of the message boxes shown. A test selects a port first, since that derives the base
 * address the later accesses use, and then compares the whole log.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/uart_access.h"

using namespace kv;

namespace {

struct Access {
    char op;
    std::uint16_t port;
    std::uint8_t value;
    bool operator==(const Access&) const = default;
};

// Stands in for the hardware: a write is only logged and does not change what a later read
// returns.
class RecordingRegisters : public UartRegisters {
  public:
    std::uint8_t readRegister(std::uint16_t port) override {
        log.push_back({'r', port, 0});
        return status;
    }
    void writeRegister(std::uint16_t port, std::uint8_t value) override {
        log.push_back({'w', port, value});
    }
    std::string description() const override { return "test"; }
    std::vector<Access> log;
    // Returned by a read of whichever register.
    std::uint8_t status = 0xB0;
};

// The order of the members matters: uart is built from state and regs and its callback fills
// boxes, so those three must be constructed before it.
struct UartAccessTest : ::testing::Test {
    InstrumentState state;
    RecordingRegisters regs;
    std::vector<std::string> boxes;
    UartAccess uart{state, regs, [this](const std::string& t, const std::string& c) {
                        boxes.push_back(c + ":" + t);
                    }};
    // Setting the number alone is not enough; deriveUartBase turns it into the base address.
    void selectPort(std::uint16_t n) {
        state.PortNumber = n;
        uart.deriveUartBase();
    }
};

}  // namespace

TEST_F(UartAccessTest, StatusAndControlGoToTheSelectedPortsRegisters) {
    // The status register is at base + 6 and the control register at base + 4: for port 1 at 0x3F8
    // they are 0x3FE and 0x3FC.
    const struct {
        std::uint16_t port, status, control;
    } cases[] = {{1, 0x3FE, 0x3FC}, {2, 0x2FE, 0x2FC}, {3, 0x3EE, 0x3EC}, {4, 0x2EE, 0x2EC}};
    for (const auto& c : cases) {
        regs.log.clear();
        selectPort(c.port);
        EXPECT_EQ(uart.readModemStatus(), 0xB0);
        uart.writeModemControl(false, false);
        EXPECT_EQ(regs.log, (std::vector<Access>{{'r', c.status, 0}, {'w', c.control, 0x08}}));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(UartAccessTest, InvalidPortNumberShowsTheBugBoxAndKeepsTheBase) {
    selectPort(3);
    selectPort(5);
    // Still the base of port 3: a refused number must not leave the accesses without a valid
    // address.
    EXPECT_EQ(state.UartBase, 0x3E8);
    EXPECT_EQ(boxes, std::vector<std::string>{"Bug!:Недопустимый номер порта"});
    selectPort(0);
    EXPECT_EQ(state.UartBase, 0x3E8);
}

TEST_F(UartAccessTest, ProgramLineFormatIsFourWritesInOrder) {
    selectPort(1);
    // 1000 is 0x03E8. Bit 0x80 opens the divisor latch, 0x03 and 0xE8 go in as high and low byte,
    // and the last write closes the latch and sets the format.
    uart.programLineFormat(1000, 0x03);
    EXPECT_EQ(regs.log,
              (std::vector<Access>{
                  {'w', 0x3FB, 0x80}, {'w', 0x3F9, 0x03}, {'w', 0x3F8, 0xE8}, {'w', 0x3FB, 0x03}}));
}

TEST_F(UartAccessTest, ModemControlLevelsAndToggles) {
    selectPort(2);
    uart.writeModemControl(false, false);
    uart.writeModemControl(true, false);
    uart.writeModemControl(true, true);
    // The toggles flip bits of this stored value, so from 0 the bit 0x01 goes on and then off.
    // Unlike the level writes they do not add 0x08.
    state.ModemControl = 0;
    uart.toggleModemControl(0x01);
    uart.toggleModemControl(0x01);
    EXPECT_EQ(regs.log, (std::vector<Access>{{'w', 0x2FC, 0x08},
                                             {'w', 0x2FC, 0x09},
                                             {'w', 0x2FC, 0x0B},
                                             {'w', 0x2FC, 0x01},
                                             {'w', 0x2FC, 0x00}}));
    EXPECT_EQ(state.ModemControl, 0x00);
}
