/*
 * Picks the value at a percentile's rank, either by partly sorting a full vector or by keeping
 * only the top values of a stream in a min-heap. Both take the rank from rankIndex, so they agree
 * once the stream has delivered the promised count.
 */
#include "core/percentile.h"

#include <algorithm>
#include <functional>

namespace kv {

namespace {

// The rank's index (from 0) among n sorted values.
std::size_t rankIndex(std::size_t n, int percent) {
    const auto p = static_cast<std::size_t>(std::clamp(percent, 1, 100));
    // For n = 150 and 99 %: (14850 + 99) / 100 - 1 = 148. Callers exclude n = 0, which would wrap.
    return (n * p + 99) / 100 - 1;  // rank 1..n, rounded up
}

}  // namespace

std::int64_t nearestRankPercentile(std::vector<std::int64_t>& values, int percent) {
    if (values.empty()) return 0;
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(rankIndex(values.size(), percent));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

NearestRankPercentile::NearestRankPercentile(std::size_t count, int percent)
    : keep_(count == 0 ? 0 : count - rankIndex(count, percent)) {
    top_.reserve(keep_);
}

void NearestRankPercentile::add(std::int64_t value) {
    if (keep_ == 0) return;
    if (top_.size() < keep_) {
        top_.push_back(value);
        std::push_heap(top_.begin(), top_.end(), std::greater<>());
    } else if (value > top_.front()) {
        std::pop_heap(top_.begin(), top_.end(), std::greater<>());
        top_.back() = value;
        std::push_heap(top_.begin(), top_.end(), std::greater<>());
    }
}

}  // namespace kv
