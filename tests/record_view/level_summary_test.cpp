#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analyzer/engine/record_view/level_summary.h"
#include "core/clock.h"
#include "tests/record_view/sample_vector.h"

namespace {

using kv::kNsPerMs;

kv::LevelSpan bruteForce(const SampleVector& v, std::size_t from, std::size_t to) {
    kv::LevelSpan span;
    for (std::size_t i = from; i < to; ++i) span.add(v.samples[i].status);
    return span;
}

// The pyramid agrees with a plain scan over runs of every length and alignment, while samples
// are added in uneven batches and the oldest ones dropped.
TEST(LevelSummary, AgreesWithAScanWhileGrowingAndDropping) {
    std::mt19937 random(7);
    SampleVector v;
    kv::LevelSummary summary;
    std::int64_t t = 0;
    // Rare changes, so that long runs hold a level and the blocks are not all mixed.
    std::uint8_t status = 0;
    auto grow = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (random() % 300 == 0) status ^= static_cast<std::uint8_t>(0x10 << (random() % 4));
            v.add(t += kNsPerMs, status);
        }
    };
    for (int round = 0; round < 6; ++round) {
        grow(20'000 + random() % 5'000);
        if (round >= 2) v.dropOldest(7'000 + random() % 3'000);
        summary.update(v);
        const std::size_t n = v.size();
        for (int q = 0; q < 300; ++q) {
            std::size_t from = random() % n;
            std::size_t length = q < 100 ? random() % 40 : random() % (n - from + 1);
            const std::size_t to = std::min(n, from + length);
            const kv::LevelSpan expected = bruteForce(v, from, to);
            const kv::LevelSpan got = summary.over(v, from, to);
            ASSERT_EQ(got.any, expected.any) << round << " " << from << ".." << to;
            ASSERT_EQ(got.all, expected.all) << round << " " << from << ".." << to;
        }
    }
}

// Columns at many scales over irregular samples with gaps between sweeps agree with a plain
// account of which samples each column covers.
TEST(LevelSummary, ColumnsAgreeWithAPlainAccountAtEveryScale) {
    std::mt19937 random(11);
    SampleVector v;
    std::int64_t t = 0;
    std::uint32_t sweep = 0;
    for (int i = 0; i < 30'000; ++i) {
        if (random() % 2000 == 0) {
            ++sweep;
            t += static_cast<std::int64_t>(random() % 50) * kNsPerMs;  // a gap before the sweep
        }
        t += kNsPerMs / 2 + static_cast<std::int64_t>(random() % kNsPerMs);
        v.add(t, static_cast<std::uint8_t>(random() % 5 == 0 ? 0x80 : 0x00), sweep);
    }
    v.triggered = {2, 5};
    kv::LevelSummary summary;
    summary.update(v);
    const double span = static_cast<double>(t);
    for (double columnsInView : {3.0, 100.0, 1000.0, 40'000.0, 300'000.0}) {
        const double width = span / columnsInView;
        std::vector<kv::ColumnLevels> got(64);
        const double start = span * static_cast<double>(random() % 1000) / 1000.0 - width * 8;
        summary.columns(v, start, width, got);
        for (std::size_t c = 0; c < got.size(); ++c) {
            SCOPED_TRACE(testing::Message() << columnsInView << " column " << c);
            const auto a =
                static_cast<std::int64_t>(std::floor(start + width * static_cast<double>(c)));
            const auto b =
                static_cast<std::int64_t>(std::floor(start + width * static_cast<double>(c + 1)));
            const std::size_t next = kv::firstAtOrAfter(v, a);
            const std::size_t end = kv::firstAtOrAfter(v, b);
            std::size_t from = next;
            const std::size_t holding = kv::shownAt(v, a);
            if (holding < next) from = holding;
            ASSERT_EQ(got[c].shown, from < end);
            if (from >= end) continue;
            const kv::LevelSpan expected = bruteForce(v, from, end);
            EXPECT_EQ(got[c].levels.any, expected.any);
            EXPECT_EQ(got[c].levels.all, expected.all);
            bool starts = false;
            std::uint32_t last = 0;
            for (std::size_t i = next; i < end; ++i)
                if (i == 0 || v.samples[i - 1].sweep != v.samples[i].sweep) {
                    starts = true;
                    last = v.samples[i].sweep;
                }
            EXPECT_EQ(got[c].sweepStart, starts);
            if (starts) {
                EXPECT_EQ(got[c].trigger, v.triggered.count(last) == 1);
            }
        }
    }
}

TEST(LevelSummary, StartsAfreshWhenTheSamplesShrink) {
    SampleVector v;
    kv::LevelSummary summary;
    for (int i = 0; i < 5'000; ++i) v.add(i * kNsPerMs, 0xF0);
    summary.update(v);
    v.samples.clear();
    for (int i = 0; i < 300; ++i) v.add(i * kNsPerMs, 0x00);
    summary.update(v);
    EXPECT_EQ(summary.over(v, 0, 300).any, 0);
}

// Columns of 1 ms over samples every 1 ms: a column shows the sample taken in it, a change
// shows as both levels in one column, sweep starts and the trigger sample are marked, and the
// gap after a sweep's last sample (held one period) shows nothing.
TEST(LevelSummary, ColumnsFollowTheSamplesTheirStartsAndGaps) {
    SampleVector v;
    v.triggered = {1};
    v.add(0 * kNsPerMs, 0x00, 0);
    v.add(1 * kNsPerMs, 0x80, 0);
    v.add(2 * kNsPerMs, 0x80, 0);
    // sweep 1 starts at 5 ms on its trigger sample
    v.add(5 * kNsPerMs, 0x80, 1);
    v.add(6 * kNsPerMs, 0x00, 1);
    kv::LevelSummary summary;
    summary.update(v);

    std::vector<kv::ColumnLevels> columns(8);
    summary.columns(v, 0.5 * kNsPerMs, 1.0 * kNsPerMs, columns);
    struct Expect {
        bool shown;
        std::uint8_t any, all;
        bool sweepStart, trigger;
    };
    const Expect expected[] = {
        {true, 0x80, 0x00, false, false},  // 0.5..1.5: low then high
        {true, 0x80, 0x80, false, false},  // 1.5..2.5
        {true, 0x80, 0x80, false, false},  // 2.5..3.5: the last sample's hold ends at 3
        {false, 0, 0, false, false},       // 3.5..4.5: between the sweeps
        {true, 0x80, 0x80, true, true},    // 4.5..5.5: the trigger sample
        {true, 0x80, 0x00, false, false},  // 5.5..6.5: falls
        {true, 0x00, 0x00, false, false},  // 6.5..7.5: held to 7
        {false, 0, 0, false, false},       // 7.5..8.5
    };
    for (std::size_t c = 0; c < columns.size(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(columns[c].shown, expected[c].shown);
        if (!expected[c].shown) continue;
        EXPECT_EQ(columns[c].levels.any, expected[c].any);
        EXPECT_EQ(columns[c].levels.all & 0x80, expected[c].all);
        EXPECT_EQ(columns[c].sweepStart, expected[c].sweepStart);
        EXPECT_EQ(columns[c].trigger, expected[c].trigger);
    }

    // The first column of the record marks the first sweep's start.
    summary.columns(v, -0.5 * kNsPerMs, 1.0 * kNsPerMs, columns);
    EXPECT_TRUE(columns[0].sweepStart);
    EXPECT_FALSE(columns[0].trigger);
}

}  // namespace
