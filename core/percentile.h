#pragma once

#include <cstdint>
#include <vector>

namespace kv {

// The nearest-rank percentile of values: the smallest of them that at least `percent` % of them
// do not exceed, the value of rank ceil(percent * n / 100). Reorders the values; 0 for none.
std::int64_t nearestRankPercentile(std::vector<std::int64_t>& values, int percent);

}  // namespace kv
