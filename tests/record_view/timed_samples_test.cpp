#include <gtest/gtest.h>

#include "analyzer/engine/record_view/timed_samples.h"
#include "core/clock.h"
#include "tests/record_view/sample_vector.h"

namespace {

using kv::kNsPerMs;

// Samples at 0, 1, 2 ms (sweep 0) and 10, 11 ms (sweep 1), a 1 ms clock. Input 1 rises at 1 ms;
// at 2 ms only a change bit (0x01) differs; sweep 1 starts low (no change across the gap) and
// input 4 rises at 11 ms.
SampleVector samples() {
    SampleVector v;
    v.add(0, 0x00, 0);
    v.add(1 * kNsPerMs, 0x80, 0);
    v.add(2 * kNsPerMs, 0x81, 0);
    v.add(10 * kNsPerMs, 0x00, 1);
    v.add(11 * kNsPerMs, 0x40, 1);
    return v;
}

TEST(TimedSamples, WhichSampleShowsWhen) {
    const SampleVector v = samples();
    const std::size_t none = v.size();
    const std::pair<std::int64_t, std::size_t> cases[] = {{-1, none},
                                                          {0, 0},
                                                          {kNsPerMs / 2, 0},
                                                          {1 * kNsPerMs, 1},
                                                          {2 * kNsPerMs + 999'999, 2},
                                                          {3 * kNsPerMs, none},
                                                          {9 * kNsPerMs, none},
                                                          {11 * kNsPerMs, 4},
                                                          {12 * kNsPerMs - 1, 4},
                                                          {12 * kNsPerMs, none}};
    for (auto [t, expected] : cases) EXPECT_EQ(kv::shownAt(v, t), expected) << t;
    EXPECT_EQ(kv::holdEndNs(v, 2), 3 * kNsPerMs) << "a sweep's last sample holds one clock";
    EXPECT_EQ(kv::holdEndNs(v, 0), 1 * kNsPerMs);
    EXPECT_EQ(kv::firstAtOrAfter(v, 3 * kNsPerMs), 3u);
}

TEST(TimedSamples, ChangesAreOfInputLevelsWithinASweep) {
    const SampleVector v = samples();
    EXPECT_EQ(kv::nearestChangeNs(v, 0, true), 1 * kNsPerMs);
    EXPECT_EQ(kv::nearestChangeNs(v, 1 * kNsPerMs, true), 11 * kNsPerMs)
        << "the change bit at 2 ms and the new sweep at 10 ms are no change";
    EXPECT_EQ(kv::nearestChangeNs(v, 11 * kNsPerMs, false), 1 * kNsPerMs);
    EXPECT_EQ(kv::nearestChangeNs(v, 1 * kNsPerMs, false), std::nullopt);
    EXPECT_EQ(kv::nearestChangeNs(v, 11 * kNsPerMs, true), std::nullopt);
}

// A sample near the end of 64 bits holds to the last time there is, rather than round to the
// other end.
TEST(TimedSamples, ASampleNearTheEndOf64BitsHoldsToItsEnd) {
    SampleVector v;
    v.add(INT64_MIN, 0x00, 0);
    v.add(INT64_MAX - 10, 0x80, 1);
    EXPECT_EQ(kv::holdEndNs(v, 1), INT64_MAX);
    EXPECT_EQ(kv::shownAt(v, INT64_MAX - 1), 1u);
    EXPECT_EQ(kv::shownAt(v, INT64_MIN), 0u);
    EXPECT_EQ(kv::shownAt(v, 0), v.size());
}

}  // namespace
