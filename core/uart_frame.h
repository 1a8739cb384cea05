#pragma once

#include <cstdint>
#include <numeric>

#include "core/clock.h"
#include "core/uart_registers.h"

namespace kv::uart {

// The UART's clock, 1.8432 MHz, over 16: the bit rate at divisor 1.
constexpr std::uint32_t kBaseBitRate = 115200;

// A divisor latch (0..65535) of 0 divides by 65536, as on a 16550.
constexpr std::uint32_t effectiveDivisor(std::uint32_t latch) {
    return latch != 0 ? latch : 65536;
}

enum class Parity { None, Odd, Even, Mark, Space };

// The frame a line control value gives: a start bit, the data bits, the parity bit if any and
// the stop bits (in half bits: 1.5 stop bits with five data bits and two asked for).
struct LineFrame {
    int dataBits = 8;
    Parity parity = Parity::None;
    int stopHalfBits = 2;

    // The whole frame, start bit to the end of the stop bits, in half bits.
    constexpr int halfBits() const {
        return 2 * (1 + dataBits + (parity == Parity::None ? 0 : 1)) + stopHalfBits;
    }
};

constexpr LineFrame decodeLineControl(std::uint8_t lineControl) {
    LineFrame frame;
    frame.dataBits = 5 + (lineControl & kLcrWordLength);
    if (lineControl & kLcrParityEnable) {
        const bool even = lineControl & kLcrEvenParity;
        if (lineControl & kLcrStickParity)
            frame.parity = even ? Parity::Space : Parity::Mark;
        else
            frame.parity = even ? Parity::Even : Parity::Odd;
    }
    if (lineControl & kLcrTwoStopBits) frame.stopHalfBits = frame.dataBits == 5 ? 3 : 4;
    return frame;
}

// A bit at a divisor lasts divisor / kBaseBitRate s. The time `halfBits` half bits take, in ns
// rounded down; the fraction ns per half bit is reduced so the product stays far from overflow.
constexpr std::int64_t halfBitsNs(std::int64_t halfBits, std::uint32_t latch) {
    constexpr std::uint64_t kNsPerSecond{kNsPerS};
    constexpr std::uint64_t kCommon = std::gcd(kNsPerSecond, 2 * std::uint64_t{kBaseBitRate});
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(halfBits) *
                                     effectiveDivisor(latch) * (kNsPerSecond / kCommon) /
                                     (2 * kBaseBitRate / kCommon));
}

}  // namespace kv::uart
