/*
 * Checks the nearest-rank percentile in two forms: over a whole vector with nearestRankPercentile,
 * and value by value through NearestRankPercentile, which takes the count and the percent before
 * its first add. Fixed cases pin how the rank is rounded and what empty input gives. The vector
 * form then serves as the reference for the other on random values.
 */
#include "core/percentile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <random>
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
    // The values are 1 to n, so the answer equals the rank, count * percent / 100 rounded up: 101
    // values at 99 % make 99.99 and so rank 100, while 2 at 50 % make exactly 1.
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
    // Until here the rank is 99, the last of the 1'000s. This makes 101 values and rank 100, the
    // first 50'000.
    values.push_back(50'000);
    EXPECT_EQ(nearestRankPercentile(values, 99), 50'000);
}

TEST(NearestRank, NoValuesGiveZero) {
    std::vector<std::int64_t> none;
    EXPECT_EQ(nearestRankPercentile(none, 99), 0);
    EXPECT_EQ(NearestRankPercentile(0, 99).value(), 0);
}

// Seen one at a time, holding only the values above the rank, it is the percentile of them all,
// with repeated values, a few or many, in any order.
TEST(NearestRank, OneValueAtATimeGivesTheSamePercentile) {
    // A fixed seed gives the same values on every run.
    std::mt19937 random(7);
    for (const std::size_t count : {1u, 2u, 99u, 100u, 101u, 1'000u, 65'535u}) {
        for (const int percent : {1, 50, 99, 100}) {
            std::vector<std::int64_t> values(count);
            // From -100 to 4'899: negatives occur, and the larger counts must repeat values.
            for (std::int64_t& v : values) v = static_cast<std::int64_t>(random() % 5'000) - 100;
            NearestRankPercentile seen(count, percent);
            for (const std::int64_t v : values) seen.add(v);
            EXPECT_EQ(seen.value(), nearestRankPercentile(values, percent))
                << percent << " % of " << count;
        }
    }
}

}  // namespace
}  // namespace kv
