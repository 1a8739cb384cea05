#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

// The nearest-rank percentile of values: the smallest of them that at least `percent` % of them
// do not exceed, the value of rank ceil(percent * n / 100). Reorders the values; 0 for none.
std::int64_t nearestRankPercentile(std::vector<std::int64_t>& values, int percent);

// The same percentile of `count` values seen one at a time, holding only those above the rank
// (a p99 of n values holds n / 100 + 1 of them): no buffer of every value, which over a long
// sweep is a large block made and let go on every look.
class NearestRankPercentile {
  public:
    NearestRankPercentile(std::size_t count, int percent);
    void add(std::int64_t value);
    // 0 when none was added.
    std::int64_t value() const { return top_.empty() ? 0 : top_.front(); }

  private:
    std::size_t keep_;
    std::vector<std::int64_t> top_;  // the largest seen, the smallest of them first (a heap)
};

}  // namespace kv
