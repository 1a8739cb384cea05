#include "core/percentile.h"

#include <algorithm>
#include <cstddef>

namespace kv {

std::int64_t nearestRankPercentile(std::vector<std::int64_t>& values, int percent) {
    if (values.empty()) return 0;
    const auto n = values.size();
    const auto p = static_cast<std::size_t>(std::clamp(percent, 1, 100));
    const std::size_t index = (n * p + 99) / 100 - 1;  // rank 1..n, rounded up
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(index);
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

}  // namespace kv
