#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/percentile.h"

namespace kv::bench {

// The p-quantile (0..1, in whole percents) of values by the nearest-rank rule the program uses
// for its own p99, on a copy (the caller keeps its order); 0 for none.
inline std::int64_t percentile(std::vector<std::int64_t> values, double p) {
    return nearestRankPercentile(values, static_cast<int>(std::lround(p * 100)));
}

// The median of a few timings (the upper one of an even count).
inline double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

}  // namespace kv::bench
