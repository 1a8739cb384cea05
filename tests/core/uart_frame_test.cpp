#include "core/uart_frame.h"

#include <gtest/gtest.h>

namespace kv::uart {
namespace {

TEST(UartFrame, LineControlValuesDecodeToTheirFrames) {
    const struct {
        std::uint8_t lcr;
        int dataBits;
        Parity parity;
        int stopHalfBits;
        int halfBits;
    } cases[] = {
        {0x03, 8, Parity::None, 2, 20},   // the square wave's 8N1
        {0x1F, 8, Parity::Even, 4, 24},   // 8E2
        {0x2F, 8, Parity::Mark, 4, 24},   // parity always 1, 2 stop bits
        {0x3B, 8, Parity::Space, 2, 22},  // parity always 0
        {0x0A, 7, Parity::Odd, 2, 20},
        {0x04, 5, Parity::None, 3, 15},  // 1.5 stop bits with five data bits
        {0x83, 8, Parity::None, 2, 20},  // the latch bit and break are no part of the frame
        {0x43, 8, Parity::None, 2, 20},
    };
    for (const auto& c : cases) {
        const LineFrame frame = decodeLineControl(c.lcr);
        EXPECT_EQ(frame.dataBits, c.dataBits) << int{c.lcr};
        EXPECT_EQ(frame.parity, c.parity) << int{c.lcr};
        EXPECT_EQ(frame.stopHalfBits, c.stopHalfBits) << int{c.lcr};
        EXPECT_EQ(frame.halfBits(), c.halfBits) << int{c.lcr};
    }
}

TEST(UartFrame, ALatchOfZeroDividesBy65536AndTimesStayExactAtTheLongest) {
    EXPECT_EQ(effectiveDivisor(0), 65536u);
    EXPECT_EQ(effectiveDivisor(1), 1u);
    EXPECT_EQ(effectiveDivisor(65535), 65535u);
    // One bit at divisor 1000 lasts 1000 / 115200 s.
    EXPECT_EQ(halfBitsNs(2, 1000), 1000LL * 1'000'000'000 / 115200);
    // A whole day at the slowest rate, to the nanosecond and without overflow.
    const std::int64_t halvesInADay = 2LL * 115200 * 86400 / 65536;
    EXPECT_EQ(halfBitsNs(halvesInADay, 0), 86'400'000'000'000LL);
}

}  // namespace
}  // namespace kv::uart
