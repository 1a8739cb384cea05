#include <gtest/gtest.h>

#include <string>

#include "analyzer/engine/record_view/measurements.h"
#include "core/clock.h"
#include "tests/record_view/sample_vector.h"

namespace {

using kv::kNsPerMs;
constexpr std::uint8_t kDcd = 0x80;  // input 1
constexpr std::uint8_t kRi = 0x40;   // input 4

// One sample a millisecond from `start`; each character is the level of input 1 ("1"/"0"),
// input 4 stays high throughout.
void addPattern(SampleVector& v, std::int64_t startMs, const std::string& levels,
                std::uint32_t sweep) {
    for (std::size_t i = 0; i < levels.size(); ++i)
        v.add((startMs + static_cast<std::int64_t>(i)) * kNsPerMs,
              static_cast<std::uint8_t>(kRi | (levels[i] == '1' ? kDcd : 0)), sweep);
}

TEST(Measurements, PulsesPeriodAndDutyOfAPulseTrain) {
    SampleVector v;
    // high 3 ms, low 2 ms, then high 2, low 3, high 3 (times in ms: rises at 1, 6, 11)
    addPattern(v, 0, "0111001100011100", 0);
    const kv::InputMeasurements m = kv::measureBetween(v, 0, 16 * kNsPerMs);
    const kv::InputMeasurement& in1 = m[0];
    EXPECT_EQ(in1.edges, 6);
    EXPECT_EQ(in1.risingEdges, 3);
    EXPECT_EQ(in1.shownNs, 16 * kNsPerMs);
    EXPECT_EQ(in1.highNs, 8 * kNsPerMs);
    EXPECT_DOUBLE_EQ(*in1.highPercent(), 50.0);
    EXPECT_DOUBLE_EQ(*in1.periodNs, 5.0 * kNsPerMs);
    EXPECT_DOUBLE_EQ(*in1.frequencyHz(), 200.0);
    EXPECT_EQ(*in1.shortestHighNs, 2 * kNsPerMs);
    EXPECT_EQ(*in1.longestHighNs, 3 * kNsPerMs);
    EXPECT_EQ(*in1.shortestLowNs, 2 * kNsPerMs);
    EXPECT_EQ(*in1.longestLowNs, 3 * kNsPerMs);

    const kv::InputMeasurement& in4 = m[3];
    EXPECT_EQ(in4.edges, 0);
    EXPECT_DOUBLE_EQ(*in4.highPercent(), 100.0);
    EXPECT_FALSE(in4.periodNs || in4.frequencyHz() || in4.shortestHighNs || in4.longestLowNs);
    EXPECT_DOUBLE_EQ(*m[1].highPercent(), 0.0);
}

// Cursors part way into pulses: only pulses with both edges between them count; the cursors may
// be given in either order.
TEST(Measurements, CursorsCutPulsesAndMayComeInEitherOrder) {
    SampleVector v;
    addPattern(v, 0, "0111001100011100", 0);
    for (auto [a, b] : {std::pair{2 * kNsPerMs + kNsPerMs / 2, 12 * kNsPerMs},
                        std::pair{12 * kNsPerMs, 2 * kNsPerMs + kNsPerMs / 2}}) {
        const kv::InputMeasurement in1 = kv::measureBetween(v, a, b)[0];
        EXPECT_EQ(in1.edges, 4);                       // falls at 4, 8; rises at 6, 11
        EXPECT_EQ(*in1.shortestHighNs, 2 * kNsPerMs);  // 6..8; 1..4 and 11.. are cut
        EXPECT_EQ(*in1.longestHighNs, 2 * kNsPerMs);
        EXPECT_EQ(*in1.shortestLowNs, 2 * kNsPerMs);  // 4..6
        EXPECT_EQ(*in1.longestLowNs, 3 * kNsPerMs);   // 8..11
        EXPECT_DOUBLE_EQ(*in1.periodNs, 5.0 * kNsPerMs);
        // high 2.5..4, 6..8, 11..12 of 9.5 ms
        EXPECT_EQ(in1.highNs, 4 * kNsPerMs + kNsPerMs / 2);
        EXPECT_EQ(in1.shownNs, 9 * kNsPerMs + kNsPerMs / 2);
    }
}

// A new sweep is no edge, and a pulse or period never spans the gap between sweeps; the gap is
// not counted in the high time.
TEST(Measurements, SweepsAreMeasuredApart) {
    SampleVector v;
    addPattern(v, 0, "0110", 0);   // rise at 1, fall at 3; held to 4
    addPattern(v, 10, "1001", 1);  // starts high: no edge; fall at 11, rise at 13
    const kv::InputMeasurement in1 = kv::measureBetween(v, 0, 14 * kNsPerMs)[0];
    EXPECT_EQ(in1.edges, 4);
    EXPECT_EQ(in1.risingEdges, 2);
    EXPECT_FALSE(in1.periodNs) << "the rises at 1 and 13 are in different sweeps";
    EXPECT_EQ(*in1.shortestHighNs, 2 * kNsPerMs);
    EXPECT_EQ(*in1.longestHighNs, 2 * kNsPerMs);
    EXPECT_EQ(*in1.shortestLowNs, 2 * kNsPerMs);  // 11..13 only
    EXPECT_EQ(in1.shownNs, 8 * kNsPerMs);         // 0..4 and 10..14
    EXPECT_EQ(in1.highNs, 4 * kNsPerMs);          // 1..3, 10..11 and 13..14
}

TEST(Measurements, NothingBetweenTheCursors) {
    SampleVector v;
    const kv::InputMeasurement empty = kv::measureBetween(v, 0, kNsPerMs)[2];
    EXPECT_EQ(empty.edges, 0);
    EXPECT_FALSE(empty.highPercent());
    addPattern(v, 0, "01", 0);
    const kv::InputMeasurement after = kv::measureBetween(v, 5 * kNsPerMs, 9 * kNsPerMs)[0];
    EXPECT_EQ(after.shownNs, 0);
    EXPECT_FALSE(after.highPercent());
}

}  // namespace

// A level not known (x or z in another program's dump) is neither high nor low: it is not shown
// time, and no edge or pulse runs across it.
TEST(Measurements, ALevelNotKnownCountsForNeitherLevelNorEdge) {
    SampleVector v;
    addPattern(v, 0, "0110001100", 0);
    for (int ms : {4, 5}) v.samples[static_cast<std::size_t>(ms)].unknown = kDcd;
    const kv::InputMeasurement in1 = kv::measureBetween(v, 0, 10 * kNsPerMs)[0];
    EXPECT_EQ(in1.shownNs, 8 * kNsPerMs);
    EXPECT_EQ(in1.highNs, 4 * kNsPerMs);
    EXPECT_EQ(in1.edges, 3);  // up at 1, down at 3 and 8; the step out of 4..6 is no edge
    EXPECT_EQ(*in1.shortestHighNs, 2 * kNsPerMs);
    EXPECT_FALSE(in1.shortestLowNs) << "the low 3..6 is broken by the unknown 4..6";
    EXPECT_FALSE(in1.periodNs) << "no whole period between the rises either side of it";
    EXPECT_EQ(kv::measureBetween(v, 0, 10 * kNsPerMs)[3].shownNs, 10 * kNsPerMs)
        << "input 4 is known throughout";
}

// Samples and cursors at the ends of 64 bits: widths and sums that do not fit saturate, they do
// not wrap round.
TEST(Measurements, TimesAtTheEndsOf64BitsAreNoOverflow) {
    SampleVector v;
    v.add(INT64_MIN, 0, 0);
    v.add(INT64_MIN + 1, kDcd, 0);  // a rise
    v.add(INT64_MAX - 10, 0, 0);    // a fall: the pulse between is wider than 64 bits hold
    const kv::InputMeasurement in1 = kv::measureBetween(v, INT64_MIN, INT64_MAX)[0];
    EXPECT_EQ(in1.edges, 2);
    EXPECT_EQ(*in1.longestHighNs, INT64_MAX);
    EXPECT_EQ(in1.shownNs, INT64_MAX);
    EXPECT_EQ(in1.highNs, INT64_MAX);
}
