#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "analyzer/engine/record/capture_record.h"

namespace kv {

// The viewer's arithmetic on times, sound for every value: a cursor or a sample far out (a time
// near the ends of 64 bits) gives the nearest representable result, never an overflow.
inline std::int64_t addSaturated(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
}

inline std::int64_t subSaturated(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    return b < 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
}

// A time of the view (a double of ns, from the mouse or the view's middle) as a time of the
// record, held within the times a record may have (±kRecordTimeLimitNs).
inline std::int64_t viewTimeNs(double ns) {
    constexpr auto kLimit = static_cast<double>(kRecordTimeLimitNs);
    if (!(ns > -kLimit)) return -kRecordTimeLimitNs;  // NaN too
    if (ns >= kLimit) return kRecordTimeLimitNs;
    return std::llround(ns);
}

}  // namespace kv
