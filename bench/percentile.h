#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kv::bench {

// The p-quantile (0..1) of sorted values by the nearest-rank rule; 0 for none.
inline std::int64_t percentile(const std::vector<std::int64_t>& sorted, double p) {
    if (sorted.empty()) return 0;
    auto rank = static_cast<std::size_t>(p * static_cast<double>(sorted.size()) + 0.999999);
    rank = std::clamp<std::size_t>(rank, 1, sorted.size());
    return sorted[rank - 1];
}

}  // namespace kv::bench
