#include <gtest/gtest.h>

#include <vector>

#include "analyzer/engine/record/capture_record.h"
#include "core/clock.h"
#include "tests/support/allocation_counter.h"

using namespace kv;

namespace {

SweepSettings clockOf(std::int32_t ms) {
    SweepSettings s;
    s.clockPeriodMs = ms;
    return s;
}

// The kept samples' times in ms, oldest first, walked through both runs of memory.
std::vector<std::int64_t> keptTimesMs(const CaptureRecord& r) {
    std::vector<std::int64_t> times;
    for (const auto& run : r.spans())
        for (const RecordSample& s : run) times.push_back(s.timeNs / kNsPerMs);
    return times;
}

}  // namespace

TEST(CaptureRecord, SampleIsSixteenBytesAndTheDefaultBoundIsAMillion) {
    EXPECT_EQ(sizeof(RecordSample), 16u);
    EXPECT_EQ(CaptureRecord().capacity(), 1'000'000u);
}

// Three sweeps of 4, 3 and 5 samples in a record of 5: the oldest samples go first, and a sweep
// goes with its last kept sample.
TEST(CaptureRecord, KeepsTheNewestSamplesAndTheirSweeps) {
    CaptureRecord r(5);
    std::int64_t t = 0;
    for (int length : {4, 3, 5}) {
        r.beginSweep(clockOf(length));
        for (int i = 0; i < length; ++i) {
            ++t;
            r.append(t * kNsPerMs, static_cast<std::uint8_t>(t));
        }
    }
    EXPECT_EQ(r.size(), 5u);
    EXPECT_EQ(r.dropped(), 7u);
    EXPECT_EQ(r.firstSample(), 7u);
    EXPECT_EQ(r.endSample(), 12u);
    EXPECT_EQ(keptTimesMs(r), (std::vector<std::int64_t>{8, 9, 10, 11, 12}));
    EXPECT_EQ(r.at(9).status, 10);
    EXPECT_THROW(r.at(6), std::out_of_range);
    EXPECT_THROW(r.at(12), std::out_of_range);

    EXPECT_EQ(r.firstSweep(), 2u);  // the sweeps of 4 and 3 samples are gone
    EXPECT_EQ(r.endSweep(), 3u);
    EXPECT_EQ(r.sweep(2).settings.clockPeriodMs, 5);
    EXPECT_EQ(r.sweep(2).firstSample, 7u);
    EXPECT_EQ(r.sweepEnd(2), 12u);
    for (std::uint64_t seq = r.firstSample(); seq < r.endSample(); ++seq)
        EXPECT_EQ(r.sweepNumber(r.at(seq)), 2u);

    // One more sample in a new sweep: the old sweep stays while it has samples.
    r.beginSweep(clockOf(9));
    r.append(13 * kNsPerMs, 0);
    EXPECT_EQ(r.firstSweep(), 2u);
    EXPECT_EQ(r.sweepEnd(2), 12u);
    EXPECT_EQ(r.sweep(3).firstSample, 12u);
    EXPECT_EQ(r.sweepNumber(r.at(12)), 3u);
}

// Many one-sample sweeps: the sweep table wraps and grows, and stays in order.
TEST(CaptureRecord, SweepTableWrapsAndGrows) {
    CaptureRecord r(40);
    for (int i = 0; i < 1000; ++i) {
        r.beginSweep(clockOf(i));
        r.append(i * kNsPerMs, 0);
        if (i == 500) {
            // a longer sweep in between, so the table holds more than it did
            for (int k = 0; k < 5; ++k) r.append(i * kNsPerMs + k, 0);
        }
    }
    EXPECT_EQ(r.endSweep() - r.firstSweep(), 40u);
    for (std::uint64_t n = r.firstSweep(); n < r.endSweep(); ++n) {
        EXPECT_EQ(r.sweep(n).settings.clockPeriodMs, static_cast<std::int32_t>(n));
        EXPECT_EQ(r.sweepNumber(r.at(r.sweep(n).firstSample)), n);
    }
}

TEST(CaptureRecord, AppendingAllocatesNothingOnceTheBufferExists) {
    CaptureRecord r(1000);
    r.beginSweep(clockOf(1));
    r.append(0, 0);
    long made = 0;
    {
        const test::AllocationCount count;
        for (int i = 1; i < 5000; ++i) r.append(i, static_cast<std::uint8_t>(i), TickPace::Late);
        made = count.now();
    }
    EXPECT_EQ(made, 0);
    EXPECT_EQ(r.size(), 1000u);
    EXPECT_EQ(r.dropped(), 4000u);
}

// A prepared record takes its first samples and sweeps, and sweeps again after it was cleared,
// without an allocation: the ring and the sweep table are there before the run.
TEST(CaptureRecord, APreparedRecordAllocatesNothingFromItsFirstSample) {
    CaptureRecord r;
    r.prepare();
    long made = 0;
    {
        const test::AllocationCount count;
        for (int round = 0; round < 2; ++round) {
            for (std::uint32_t sweep = 0; sweep < kPreparedSweeps; ++sweep) {
                r.beginSweep(clockOf(1));
                for (int i = 0; i < 3; ++i) r.append(i, 0, TickPace::OnTime);
            }
            r.clear();
        }
        made = count.now();
    }
    EXPECT_EQ(made, 0);
    r.prepare();  // again: nothing more
    EXPECT_EQ(r.capacity(), kRecordCapacity);
}

// The figures of one sweep, requested clock 10 ms.
TEST(CaptureRecord, TimingFiguresOfASweep) {
    const struct {
        const char* what;
        std::vector<std::int64_t> timesUs;
        std::vector<TickPace> paces;  // for the samples after the first
        std::int64_t meanUs, p99Us, minUs, maxUs;
        std::uint32_t late, merged;
        bool asRequested;
    } cases[] = {
        {"on time", {0, 10'000, 20'100, 29'900}, {}, 9'966, 10'100, 9'800, 10'100, 0, 0, true},
        {"one late, then caught up",
         {0, 10'000, 26'000, 30'000, 40'000},
         {TickPace::OnTime, TickPace::Late, TickPace::OnTime, TickPace::OnTime},
         10'000,
         16'000,
         4'000,
         16'000,
         1,
         0,
         false},
        {"merged",
         {0, 10'000, 30'000, 30'010},
         {TickPace::OnTime, TickPace::Merged, TickPace::Merged},
         10'003,
         20'000,
         10,
         20'000,
         2,
         2,
         false},
        {"no timer, but an interval off the grid",
         {0, 10'000, 25'100},
         {},
         12'550,
         15'100,
         10'000,
         15'100,
         0,
         0,
         false},
        {"one sample", {0}, {}, 0, 0, 0, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureRecord r;
        r.beginSweep(clockOf(10));
        for (std::size_t i = 0; i < c.timesUs.size(); ++i)
            r.append(c.timesUs[i] * 1000, 0,
                     i == 0 || c.paces.empty() ? TickPace::Unknown : c.paces[i - 1]);
        const SweepTiming t = r.timing(0);
        EXPECT_EQ(t.requestedNs, 10 * kNsPerMs);
        EXPECT_EQ(t.intervals, c.timesUs.size() - 1);
        EXPECT_EQ(t.meanNs / 1000, c.meanUs);
        EXPECT_EQ(t.p99Ns / 1000, c.p99Us);
        EXPECT_EQ(t.minNs / 1000, c.minUs);
        EXPECT_EQ(t.maxNs / 1000, c.maxUs);
        EXPECT_EQ(t.lateTicks, c.late);
        EXPECT_EQ(t.mergedTicks, c.merged);
        EXPECT_EQ(t.asRequested, c.asRequested);
        EXPECT_TRUE(t.measured);
        EXPECT_TRUE(t.complete);
    }
}

TEST(CaptureRecord, P99IsTheNearestRankOfTheIntervals) {
    CaptureRecord r;
    r.beginSweep(clockOf(1));
    // 200 intervals: 197 of 1 ms, then 2, 3 and 4 ms; the 198th smallest is 2 ms.
    std::int64_t t = 0;
    r.append(t, 0);
    for (int i = 0; i < 200; ++i) {
        t += i < 197 ? kNsPerMs : (i - 195) * kNsPerMs;
        r.append(t, 0);
    }
    EXPECT_EQ(r.timing(0).p99Ns, 2 * kNsPerMs);
    EXPECT_EQ(r.timing(0).maxNs, 4 * kNsPerMs);
}

// Sweeps taken as one run (a free capture of many sweeps): the interval into a free sweep is a
// tick of the clock, the wait of a triggered one is not.
TEST(CaptureRecord, TimingOverSweepsJoinsTheFreeOnesAndLeavesATriggersWait) {
    CaptureRecord r;
    r.beginSweep(clockOf(2));
    r.append(0, 0, TickPace::OnTime);
    r.append(2 * kNsPerMs, 0, TickPace::Late);
    r.beginSweep(clockOf(2));
    r.append(5 * kNsPerMs, 0, TickPace::OnTime);  // 3 ms after the last tick of the first
    r.append(7 * kNsPerMs, 0, TickPace::OnTime);
    SweepSettings triggered = clockOf(2);
    triggered.triggered = true;
    r.beginSweep(triggered);
    r.append(100 * kNsPerMs, 0, TickPace::OnTime);  // waited for its edge
    r.append(102 * kNsPerMs, 0, TickPace::OnTime);

    const SweepTiming one = r.timing(1, 2);
    EXPECT_EQ(one.intervals, r.timing(1).intervals) << "one sweep: as timing(n)";
    EXPECT_EQ(one.meanNs, r.timing(1).meanNs);
    const SweepTiming all = r.timing(0, 3);
    EXPECT_EQ(all.intervals, 4u) << "2 + 3 + 2 + 2 ms; not the 93 ms wait";
    EXPECT_EQ(all.meanNs, 9 * kNsPerMs / 4);
    EXPECT_EQ(all.maxNs, 3 * kNsPerMs);
    EXPECT_EQ(all.requestedNs, 2 * kNsPerMs);
    EXPECT_EQ(all.lateTicks, r.timing(0).lateTicks + r.timing(1).lateTicks);
    EXPECT_TRUE(all.measured);
}

TEST(CaptureRecord, APartlyDroppedSweepSaysItsFiguresAreIncomplete) {
    CaptureRecord r(3);
    r.beginSweep(clockOf(1));
    for (int i = 0; i < 5; ++i) r.append(i * kNsPerMs, 0);
    const SweepTiming t = r.timing(0);
    EXPECT_FALSE(t.complete);
    EXPECT_EQ(t.intervals, 2u);
}

TEST(CaptureRecord, SweepsReadFromAFileAreNotTimed) {
    CaptureRecord r;
    SweepSettings s = clockOf(1);
    s.ticksMeasured = false;
    r.beginSweep(s);
    r.append(0, 0);
    r.append(kNsPerMs, 0);
    EXPECT_FALSE(r.timing(0).measured);
    EXPECT_FALSE(r.timing(0).asRequested);
}

TEST(CaptureRecord, TriggerSampleIsTheFirstOfATriggeredSweep) {
    CaptureRecord r;
    r.append(0, 0);  // a sweep of default settings
    SweepSettings s = clockOf(5);
    s.triggered = true;
    r.beginSweep(s);
    r.beginSweep(s);  // begun twice before a sample: still one sweep
    r.append(kNsPerMs, 0x40);
    r.append(2 * kNsPerMs, 0x40);
    EXPECT_EQ(r.endSweep(), 2u);
    EXPECT_FALSE(r.sweep(0).triggerSample());
    EXPECT_EQ(r.sweep(1).triggerSample(), 1u);
}

TEST(CaptureRecord, BackendsAreKeptOncePerSweepThatUsedThem) {
    CaptureRecord r;
    const RecordBackend sim{"sim", "Симуляция (петля)"};
    const RecordBackend driver{"driver", "Драйвер /dev/ttyS1, 9600 бит/с"};
    r.setBackend(sim);
    r.beginSweep({});
    r.append(0, 0);
    r.setBackend(driver);
    r.setBackend(driver);
    r.beginSweep({});
    r.append(1, 0);
    r.setBackend(sim);
    r.beginSweep({});
    r.append(2, 0);
    EXPECT_EQ(r.backends().size(), 2u);
    EXPECT_EQ(r.backendOf(r.sweep(0)), sim);
    EXPECT_EQ(r.backendOf(r.sweep(1)), driver);
    EXPECT_EQ(r.backendOf(r.sweep(2)), sim);
}

TEST(CaptureRecord, CopiesAndMovesKeepTheSamplesAndTheChangesMove) {
    CaptureRecord r(4);
    r.setBackend({"sim", "x"});
    for (int i = 0; i < 6; ++i) {
        if (i % 2 == 0) r.beginSweep(clockOf(i));
        r.append(i * kNsPerMs, static_cast<std::uint8_t>(i));
    }
    const CaptureRecord copy = r;  // wrapped ring laid out from the start
    EXPECT_EQ(keptTimesMs(copy), keptTimesMs(r));
    EXPECT_EQ(copy.firstSample(), 2u);
    EXPECT_EQ(copy.firstSweep(), r.firstSweep());
    EXPECT_EQ(copy.sweep(2).settings.clockPeriodMs, 4);
    EXPECT_EQ(copy.backendOf(copy.sweep(2)).name, "sim");

    CaptureRecord target;
    const std::uint64_t before = target.changes();
    target = std::move(r);
    EXPECT_GT(target.changes(), before);
    EXPECT_EQ(keptTimesMs(target), (std::vector<std::int64_t>{2, 3, 4, 5}));
    EXPECT_TRUE(r.empty());  // NOLINT(bugprone-use-after-move): left empty and usable
    r.append(0, 0);
    EXPECT_EQ(r.size(), 1u);
}

TEST(CaptureRecord, EveryChangeIsCounted) {
    CaptureRecord r;
    std::uint64_t seen = r.changes();
    auto changed = [&] {
        const bool grew = r.changes() > seen;
        seen = r.changes();
        return grew;
    };
    r.append(0, 0);
    EXPECT_TRUE(changed());
    r.beginSweep({});  // nothing visible yet
    EXPECT_FALSE(changed());
    r.append(1, 0);
    EXPECT_TRUE(changed());
    r.clear();
    EXPECT_TRUE(changed());
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(r.endSample(), 0u);
    EXPECT_EQ(r.endSweep(), 0u);
}

// A copy that catches up with its source, step by step as a window's frames do, is the same
// record as a whole copy at every step: samples, sweeps with their tick counts and late
// settings, drops of a small ring, and a source cleared or dropped past what it took.
TEST(CaptureRecord, CatchingUpIsTheSameAsCopying) {
    CaptureRecord source(8);
    CaptureRecord follower(8);
    auto same = [&](const char* step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(follower.firstSample(), source.firstSample());
        ASSERT_EQ(follower.endSample(), source.endSample());
        ASSERT_EQ(keptTimesMs(follower), keptTimesMs(source));
        ASSERT_EQ(follower.firstSweep(), source.firstSweep());
        ASSERT_EQ(follower.endSweep(), source.endSweep());
        for (std::uint64_t n = source.firstSweep(); n < source.endSweep(); ++n) {
            EXPECT_EQ(follower.sweep(n).firstSample, source.sweep(n).firstSample);
            EXPECT_EQ(follower.sweep(n).lateTicks, source.sweep(n).lateTicks);
            EXPECT_EQ(follower.sweep(n).settings.clockPeriodMs,
                      source.sweep(n).settings.clockPeriodMs);
            EXPECT_EQ(follower.backendOf(follower.sweep(n)), source.backendOf(source.sweep(n)));
        }
        for (std::uint64_t seq = source.firstSample(); seq < source.endSample(); ++seq)
            EXPECT_EQ(follower.sweepNumber(follower.at(seq)), source.sweepNumber(source.at(seq)));
    };
    std::int64_t t = 0;
    auto append = [&](int n, TickPace pace = TickPace::OnTime) {
        for (int i = 0; i < n; ++i) source.append(++t * kNsPerMs, 0x10, pace);
    };
    follower.catchUp(source);
    same("both empty");
    source.setBackend({"sim", "Симуляция"});
    source.beginSweep(clockOf(1));
    append(3);
    follower.catchUp(source);
    same("a first sweep");
    append(2, TickPace::Late);  // the same sweep gains samples and late ticks
    source.beginSweep(clockOf(2));
    append(1);
    follower.catchUp(source);
    same("a sweep begun");
    source.beginSweep(clockOf(3));
    append(4);  // the ring of 8 drops the oldest, and the first sweep with them
    follower.catchUp(source);
    same("past the ring");
    SweepSettings amended = clockOf(4);
    source.amendNewestSweep(amended);
    follower.catchUp(source);
    same("the newest sweep amended");
    append(20);  // more than the ring between two catch-ups: taken whole
    follower.catchUp(source);
    same("dropped past what was taken");
    source.clear();
    source.beginSweep(clockOf(5));
    append(2);
    follower.catchUp(source);
    same("cleared");
    const std::uint64_t changes = follower.changes();
    append(1);
    follower.catchUp(source);
    EXPECT_GT(follower.changes(), changes) << "a view following the copy sees it change";
}
