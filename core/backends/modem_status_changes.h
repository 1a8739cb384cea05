#pragma once

#include <cstdint>

#include "core/uart_registers.h"

namespace kv {

// The change bits of the modem status register for inputs that went from `before` to `now`:
// a change of CTS, DSR or DCD, and the trailing edge (high to low) of RI.
constexpr std::uint8_t modemStatusChanges(std::uint8_t before, std::uint8_t now) {
    const std::uint8_t changed = before ^ now;
    std::uint8_t bits = 0;
    if (changed & uart::kMsrCts) bits |= uart::kMsrDeltaCts;
    if (changed & uart::kMsrDsr) bits |= uart::kMsrDeltaDsr;
    if (changed & uart::kMsrDcd) bits |= uart::kMsrDeltaDcd;
    if ((before & uart::kMsrRi) && !(now & uart::kMsrRi)) bits |= uart::kMsrTrailingRi;
    return bits;
}

}  // namespace kv
