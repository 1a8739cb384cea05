#pragma once

#include <array>
#include <cstdint>

#include "core/uart_registers.h"

namespace kv {

// The four inputs' status bits, input 1..4 (DCD, DSR, CTS, RI).
inline constexpr std::array<std::uint8_t, 4> kInputMasks{uart::kMsrDcd, uart::kMsrDsr,
                                                         uart::kMsrCts, uart::kMsrRi};

}  // namespace kv
