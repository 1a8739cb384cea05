#pragma once

#include <cstdint>

#include "core/failure.h"

// Range checks for stores into 8- and 16-bit fields, overflow checks for 32-bit arithmetic.
namespace kv {

inline std::uint16_t toU16(std::int64_t v) {
    if (v < 0 || v > 0xFFFF) failRangeCheck();
    return static_cast<std::uint16_t>(v);
}

inline std::uint8_t toU8(std::int64_t v) {
    if (v < 0 || v > 0xFF) failRangeCheck();
    return static_cast<std::uint8_t>(v);
}

inline std::int32_t add32(std::int32_t a, std::int32_t b) {
    std::int32_t r;
    if (__builtin_add_overflow(a, b, &r)) failIntegerOverflow();
    return r;
}

inline std::int32_t mul32(std::int32_t a, std::int32_t b) {
    std::int32_t r;
    if (__builtin_mul_overflow(a, b, &r)) failIntegerOverflow();
    return r;
}

}  // namespace kv
