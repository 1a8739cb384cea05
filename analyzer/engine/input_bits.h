#pragma once

#include <array>
#include <cstdint>

namespace kv {

// The four inputs' status bits, input 1..4 (DCD, DSR, CTS, RI).
inline constexpr std::array<std::uint8_t, 4> kInputMasks{0x80, 0x20, 0x10, 0x40};

}  // namespace kv
