#pragma once

#include <array>
#include <cstdint>

#include "core/line_events.h"

namespace kv {

// The four inputs' status bits, input 1..4 (DCD, DSR, CTS, RI), as the core orders them.
inline constexpr std::array<std::uint8_t, 4> kInputMasks = kLineInputBits;

}  // namespace kv
