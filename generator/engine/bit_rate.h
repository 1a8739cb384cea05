#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/uart_frame.h"

namespace kv {

// The UART sends uart::kBaseBitRate / divisor bits per second; one bit at divisor 1 lasts
// 1 / 115.2 ms.
inline constexpr double kMsPerBitAtDivisor1 = 1000.0 / uart::kBaseBitRate;  // 0.0086805555...

// The five divisor pickers, ten-thousands to units.
using DivisorDigits = std::array<int, 5>;
inline constexpr DivisorDigits kDigitMaximum{6, 9, 9, 9, 9};
inline constexpr DivisorDigits kStartDigits{0, 1, 0, 0, 0};

// d1 × 10000 + d2 × 1000 + d3 × 100 + d4 × 10 + d5, in checked 32-bit arithmetic.
std::int32_t digitsValue(const DivisorDigits& digits);

// The divisor a picker click leaves, and the digits it leaves on the pickers: above 65535 the
// divisor is 65535 and the pickers 2..5 read 5, 5, 3, 5; 0 becomes 1 on the units picker.
struct PickedDivisor {
    std::uint16_t divisor;
    DivisorDigits digits;
};
PickedDivisor pickDivisor(const DivisorDigits& digits);

// "57,600 Гц", or in kilohertz from 999.999 Hz on: "57,600 кГц".
std::string frequencyText(std::uint16_t divisor, std::uint16_t periodBits, char decimalSeparator);
// "17,361 мс": divisor × periodBits bits, the product checked in 32 bits.
std::string periodText(std::uint16_t divisor, std::uint16_t periodBits, char decimalSeparator);

// How long a burst of `periods` periods takes on the line, in ms; the products
// periods × divisor × periodBits are checked in 32 bits.
double burstDurationMs(std::int32_t periods, std::uint16_t divisor, std::uint16_t periodBits);

}  // namespace kv
