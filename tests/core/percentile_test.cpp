#include "core/percentile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace kv {
namespace {

std::vector<std::int64_t> oneTo(std::int64_t n) {
    std::vector<std::int64_t> v(static_cast<std::size_t>(n));
    std::iota(v.rbegin(), v.rend(), 1);  // unsorted: n .. 1
    return v;
}

TEST(NearestRank, TakesTheValueOfTheRankRoundedUp) {
    struct Case {
        std::int64_t count;
        int percent;
        std::int64_t expected;
    };
    for (const Case c : {Case{1, 99, 1},
                         {2, 50, 1},
                         {2, 51, 2},
                         {100, 99, 99},
                         {101, 99, 100},
                         {1000, 99, 990},
                         {1001, 99, 991},
                         {10, 100, 10},
                         {10, 1, 1}}) {
        auto values = oneTo(c.count);
        EXPECT_EQ(nearestRankPercentile(values, c.percent), c.expected)
            << c.percent << " % of " << c.count;
    }
}

TEST(NearestRank, ASingleOutlierAmongAHundredIsAboveTheP99) {
    std::vector<std::int64_t> values(99, 1'000);
    values.push_back(50'000);
    EXPECT_EQ(nearestRankPercentile(values, 99), 1'000);
    values.push_back(50'000);
    EXPECT_EQ(nearestRankPercentile(values, 99), 50'000);
}

TEST(NearestRank, NoValuesGiveZero) {
    std::vector<std::int64_t> none;
    EXPECT_EQ(nearestRankPercentile(none, 99), 0);
}

}  // namespace
}  // namespace kv
