#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "analyzer/engine/record_view/measurements.h"
#include "analyzer/engine/record_view/run_summary.h"
#include "core/clock.h"
#include "tests/record_view/random_record.h"

namespace {

using kv::kNsPerMs;

void expectSame(const kv::InputMeasurements& got, const kv::InputMeasurements& expected,
                const std::string& where) {
    for (std::size_t k = 0; k < 4; ++k) {
        const kv::InputMeasurement& g = got[k];
        const kv::InputMeasurement& e = expected[k];
        SCOPED_TRACE(where + " input " + std::to_string(k + 1));
        ASSERT_EQ(g.edges, e.edges);
        ASSERT_EQ(g.risingEdges, e.risingEdges);
        ASSERT_EQ(g.shownNs, e.shownNs);
        ASSERT_EQ(g.highNs, e.highNs);
        ASSERT_EQ(g.periodNs, e.periodNs);
        ASSERT_EQ(g.shortestHighNs, e.shortestHighNs);
        ASSERT_EQ(g.longestHighNs, e.longestHighNs);
        ASSERT_EQ(g.shortestLowNs, e.shortestLowNs);
        ASSERT_EQ(g.longestLowNs, e.longestLowNs);
    }
}

// A time near a sample (on it, just before or after, or between two), or anywhere.
std::int64_t timeNear(std::mt19937& random, const SampleVector& v) {
    const kv::TimedSample s = v.samples[random() % v.size()];
    switch (random() % 4) {
        case 0:
            return s.timeNs;
        case 1:
            return s.timeNs - 1;
        case 2:
            return s.timeNs + 1 + static_cast<std::int64_t>(random() % (2 * kNsPerMs));
        default:
            return s.timeNs - static_cast<std::int64_t>(random() % (4 * kNsPerMs));
    }
}

std::optional<std::int64_t> plainNearest(const SampleVector& v, std::int64_t t, bool forward,
                                         bool glitch, std::uint8_t inputs) {
    auto hit = [&](std::size_t i) {
        const kv::TimedSample& s = v.samples[i];
        if (glitch) return (s.flags & inputs) != 0;
        if (i == 0) return false;
        const kv::TimedSample& b = v.samples[i - 1];
        return b.sweep == s.sweep &&
               (((b.status ^ s.status) | (b.unknown ^ s.unknown)) & inputs) != 0;
    };
    std::optional<std::int64_t> found;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::int64_t ti = v.samples[i].timeNs;
        if (forward && ti > t && hit(i)) return ti;
        if (!forward && ti < t && hit(i)) found = ti;
    }
    return found;
}

// Between any two times, short or spanning most of the record, the summary measures exactly
// what a walk over the samples does, while samples are added in uneven batches and the oldest
// ones dropped; and it finds the same next and previous changes and glitch marks.
TEST(RunSummary, MeasuresAndFindsAsAWalkDoesWhileGrowingAndDropping) {
    RandomRecord record;
    std::mt19937 random(3);
    SampleVector v;
    kv::RunSummary summary;
    for (int round = 0; round < 5; ++round) {
        record.grow(v, 60'000 + random() % 9'000);
        if (round >= 2) v.dropOldest(50'000 + random() % 7'000);
        summary.update(v);
        for (int q = 0; q < 150; ++q) {
            std::int64_t a = timeNear(random, v);
            std::int64_t b = q % 3 == 0 ? a + static_cast<std::int64_t>(random() % (40 * kNsPerMs))
                                        : timeNear(random, v);
            if (q == 0) a = INT64_MIN, b = INT64_MAX;
            const std::string where = "round " + std::to_string(round) + " a=" + std::to_string(a) +
                                      " b=" + std::to_string(b);
            expectSame(summary.measure(v, a, b), kv::measureBetween(v, a, b), where);
        }
        for (int q = 0; q < 60; ++q) {
            const std::int64_t t = timeNear(random, v);
            const bool forward = q % 2 == 0;
            const auto inputs = static_cast<std::uint8_t>(q % 3 == 0 ? 0xF0 : 0x10 << (q % 4));
            ASSERT_EQ(summary.nearestChangeNs(v, t, forward, inputs),
                      plainNearest(v, t, forward, false, inputs))
                << t << (forward ? " forward " : " back ") << int(inputs);
            const auto marks = static_cast<std::uint8_t>(q % 3 == 0 ? 0x0F : 1u << (q % 4));
            ASSERT_EQ(summary.nearestGlitchNs(v, t, forward, marks),
                      plainNearest(v, t, forward, true, marks))
                << t << (forward ? " forward " : " back ") << int(marks);
        }
    }
}

kv::RunSummary::GlitchCounts plainGlitchCounts(const SampleVector& v) {
    kv::RunSummary::GlitchCounts counts{};
    for (const kv::TimedSample& s : v.samples)
        for (std::size_t k = 0; k < 4; ++k) counts[k] += (s.flags >> k) & 1u;
    return counts;
}

// The glitch marks of each input over the samples kept are those a count over them finds,
// whether samples come one at a time or in thousands, the oldest are dropped inside a block or
// past what was taken in, and with a mark on the newest sample (not taken in yet).
TEST(RunSummary, CountsGlitchMarksAsAWalkDoes) {
    std::mt19937 random(11);
    SampleVector v;
    kv::RunSummary summary;
    std::int64_t t = 0;
    for (int step = 0; step < 400; ++step) {
        const std::size_t grow = step % 7 == 0 ? 3'000 + random() % 2'000 : random() % 300;
        for (std::size_t i = 0; i < grow; ++i) {
            t += 1'000'000;
            kv::TimedSample s{t, 0, 0};
            if (random() % 9 == 0) s.flags = static_cast<std::uint8_t>(random() % 16);
            v.add(s);
        }
        if (step % 5 == 2 && v.size() > 10) v.dropOldest(random() % (v.size() - 1));
        if (step % 50 == 49) v.dropOldest(v.size());  // dropped before they were taken in
        ASSERT_EQ(summary.glitchCounts(v), plainGlitchCounts(v)) << "step " << step;
        summary.update(v);
        ASSERT_EQ(summary.glitchCounts(v), plainGlitchCounts(v)) << "step " << step;
    }
}

// A record replaced by another of the same length or longer (no sample dropped to tell it)
// is summarized afresh, not measured from the old one's blocks.
TEST(RunSummary, TellsARecordReplacedInPlace) {
    RandomRecord first;
    SampleVector v;
    kv::RunSummary summary;
    first.grow(v, 20'000);
    summary.update(v);
    RandomRecord second;
    second.random.seed(99);
    second.t = 7;
    v.samples.clear();
    second.grow(v, 30'000);
    summary.update(v);
    const std::int64_t a = v.samples[10].timeNs;
    const std::int64_t b = v.samples[25'000].timeNs;
    expectSame(summary.measure(v, a, b), kv::measureBetween(v, a, b), "replaced");
}

}  // namespace
