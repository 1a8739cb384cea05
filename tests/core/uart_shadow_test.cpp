/*
 * Checks the shadow copy of a UART's registers and the lookup from an I/O port to a UART and a
 * register offset. Each write returns what it meant: a data byte, a divisor byte, the latch
 * closing, or nothing of note. The second test is one long sequence on a single object, so its
 * later checks depend on the earlier writes.
 */
#include "core/uart_shadow.h"

#include <gtest/gtest.h>

#include "core/uart_registers.h"

namespace kv {
namespace {

using Effect = UartShadow::WriteEffect;

TEST(UartShadow, IoPortsOfTheFourUartsAreFoundAndOthersAreNot) {
    const struct {
        std::uint16_t ioPort;
        // Counted from 0, and empty for a port that belongs to none of the four.
        std::optional<std::size_t> uart;
        std::uint16_t offset;
    } cases[] = {{0x3F8, 0, 0},
                 {0x3FE, 0, 6},
                 {0x2FF, 1, 7},
                 {0x3E8, 2, 0},
                 {0x2EC, 3, 4},
                 {0x3F7, std::nullopt, 0},
                 {0x2F0, std::nullopt, 0},
                 {0x0000, std::nullopt, 0}};
    for (const auto& c : cases) {
        const auto at = uartRegisterAt(c.ioPort);
        ASSERT_EQ(at.has_value(), c.uart.has_value()) << c.ioPort;
        // The offset has no meaning without a UART, so those rows end here.
        if (!at) continue;
        EXPECT_EQ(at->uart, *c.uart) << c.ioPort;
        EXPECT_EQ(at->offset, c.offset) << c.ioPort;
    }
}

TEST(UartShadow, TheLatchBitDecidesWhatTheFirstTwoOffsetsAre) {
    UartShadow regs;
    EXPECT_EQ(regs.write(uart::kInterruptEnable, 0xFF), Effect::None);
    // Of the 0xFF written only the writable bits are kept.
    EXPECT_EQ(regs.read(uart::kInterruptEnable), uart::kIerWritable);
    EXPECT_EQ(regs.write(uart::kData, 0x41), Effect::DataByte);
    EXPECT_EQ(regs.read(uart::kData), 0);  // nothing is ever received

    // From here offsets 0 and 1 reach the divisor instead of the data and interrupt enable
    // registers.
    EXPECT_EQ(regs.write(uart::kLineControl, uart::kLcrDivisorLatch), Effect::None);
    EXPECT_TRUE(regs.latchOpen());
    EXPECT_EQ(regs.write(uart::kDivisorHigh, 0x03), Effect::DivisorByte);
    EXPECT_EQ(regs.write(uart::kDivisorLow, 0xE8), Effect::DivisorByte);
    EXPECT_EQ(regs.read(uart::kDivisorLow), 0xE8);
    EXPECT_EQ(regs.read(uart::kDivisorHigh), 0x03);
    // 0x1F lacks the latch bit, so this write both closes the latch and sets the format. The two
    // bytes now read as 0x03E8, that is 1000.
    EXPECT_EQ(regs.write(uart::kLineControl, 0x1F), Effect::LatchClosed);
    EXPECT_FALSE(regs.latchOpen());
    EXPECT_EQ(regs.divisorLatch(), 1000);
    EXPECT_EQ(regs.lineControl(), 0x1F);
    EXPECT_EQ(regs.read(uart::kInterruptEnable), uart::kIerWritable);  // kept through the latch

    EXPECT_EQ(regs.write(uart::kModemControl, 0xFF), Effect::None);
    EXPECT_EQ(regs.modemControl(), uart::kMcrWritable);
    EXPECT_EQ(regs.write(uart::kScratch, 0x5A), Effect::None);
    EXPECT_EQ(regs.read(uart::kScratch), 0x5A);
    // Writes to these offsets must be harmless, even with all bits set.
    for (std::uint16_t offset : {uart::kFifoControl, uart::kLineStatus, uart::kModemStatus})
        EXPECT_EQ(regs.write(offset, 0xFF), Effect::None) << offset;
}

}  // namespace
}  // namespace kv
