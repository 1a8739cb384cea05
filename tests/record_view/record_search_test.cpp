#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyzer/engine/record_view/measurements.h"
#include "analyzer/engine/record_view/record_search.h"
#include "core/clock.h"
#include "core/line_events.h"
#include "tests/record_view/random_record.h"

namespace {

using kv::kNsPerMs;
constexpr std::uint8_t kDcd = 0x80;
constexpr std::uint8_t kDsr = 0x20;

// One sample a millisecond from `startMs`; each character the level of input 1, input 2 high
// where the second string has a '1'.
void addLevels(SampleVector& v, std::int64_t startMs, const std::string& dcd,
               const std::string& dsr, std::uint32_t sweep) {
    for (std::size_t i = 0; i < dcd.size(); ++i)
        v.add((startMs + static_cast<std::int64_t>(i)) * kNsPerMs,
              static_cast<std::uint8_t>((dcd[i] == '1' ? kDcd : 0) | (dsr[i] == '1' ? kDsr : 0)),
              sweep);
}

std::vector<std::pair<std::int64_t, std::int64_t>> spans(const kv::SearchResult& r) {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (const kv::SearchHit& h : r.hits)
        out.emplace_back(h.startNs / kNsPerMs, h.endNs / kNsPerMs);
    return out;
}

using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>;

TEST(RecordSearch, PulsesByLevelAndWidthWithinASweep) {
    SampleVector v;
    // Input 1 rises at 1, 6, 11 and falls at 4, 8, 14; a new sweep at 20 starts afresh.
    addLevels(v, 0, "0111001100011100", "0000000000000000", 0);
    addLevels(v, 20, "0101", "0000", 1);
    struct Case {
        kv::PulseLevel level;
        kv::WidthBound bound;
        std::int64_t widthMs;
        Spans expected;
    } cases[] = {
        {kv::PulseLevel::High, kv::WidthBound::ShorterThan, 3, {{6, 8}, {21, 22}}},
        {kv::PulseLevel::High, kv::WidthBound::LongerThan, 2, {{1, 4}, {11, 14}}},
        {kv::PulseLevel::Low, kv::WidthBound::LongerThan, 2, {{8, 11}}},
        {kv::PulseLevel::Either, kv::WidthBound::ShorterThan, 2, {{21, 22}, {22, 23}}},
        {kv::PulseLevel::Either, kv::WidthBound::LongerThan, 3, {}},
    };
    for (const Case& c : cases) {
        const kv::PulseQuery q{0, c.level, c.bound, c.widthMs * kNsPerMs};
        EXPECT_EQ(spans(kv::findPulses(v, q, 0, 100 * kNsPerMs, 100)), c.expected) << c.widthMs;
    }
    // Only pulses with both edges in the span; the limit says there were more.
    const kv::PulseQuery any{0, kv::PulseLevel::Either, kv::WidthBound::LongerThan, 0};
    EXPECT_EQ(spans(kv::findPulses(v, any, 2 * kNsPerMs, 11 * kNsPerMs, 100)),
              (Spans{{4, 6}, {6, 8}, {8, 11}}));
    const kv::SearchResult two = kv::findPulses(v, any, 0, 100 * kNsPerMs, 2);
    EXPECT_EQ(spans(two), (Spans{{1, 4}, {4, 6}}));
    EXPECT_TRUE(two.more);
}

TEST(RecordSearch, PatternStretchesEndAtAChangeOrTheSweepsEnd) {
    SampleVector v;  // a hold of 1 ms after each sweep's last sample
    addLevels(v, 0, "0110110011", "0111000011", 0);
    addLevels(v, 20, "11", "11", 1);
    const kv::PatternQuery both{kDcd | kDsr, kDcd | kDsr};
    EXPECT_EQ(spans(kv::findPattern(v, both, 0, 100 * kNsPerMs, 100)),
              (Spans{{1, 3}, {8, 10}, {20, 22}}));
    // Input 1 low, input 2 any; from 4 ms on, the stretch begun at 3 is not one that begins.
    const kv::PatternQuery lowDcd{kDcd, 0};
    EXPECT_EQ(spans(kv::findPattern(v, lowDcd, 4 * kNsPerMs, 100 * kNsPerMs, 100)),
              (Spans{{6, 8}}));
    // A level not known matches nothing.
    v.samples[1].unknown = kDsr;
    EXPECT_EQ(spans(kv::findPattern(v, both, 0, 3 * kNsPerMs, 100)), (Spans{{2, 3}}));
}

// Over a long irregular record every pulse is found: as many as a plain list of them gives for
// each bound, and the shortest and longest the measurements give.
TEST(RecordSearch, FindsEveryPulseAPlainListHas) {
    RandomRecord record;
    SampleVector v;
    record.grow(v, 100'000);
    const std::int64_t from = v.samples[1'000].timeNs;
    const std::int64_t to = v.samples[90'000].timeNs;
    for (std::size_t input = 0; input < 4; ++input) {
        const std::uint8_t mask = kv::kLineInputBits[input];
        // Every pulse: successive edges within a sweep, the level known on both sides.
        std::vector<std::pair<bool, std::int64_t>> pulses;  // level, width
        std::int64_t last = -1;  // the last edge's time, -1 when a break came after it
        for (std::size_t i = 1; i < v.size(); ++i) {
            const kv::TimedSample& b = v.samples[i - 1];
            const kv::TimedSample& s = v.samples[i];
            if (s.timeNs < from || s.timeNs > to) continue;
            if (b.sweep != s.sweep || (s.unknown & mask)) {
                last = -1;
                continue;
            }
            if ((b.unknown & mask) || !((b.status ^ s.status) & mask)) continue;
            if (last >= 0) pulses.emplace_back((s.status & mask) == 0, s.timeNs - last);
            last = s.timeNs;
        }
        const kv::InputMeasurement m = kv::measureBetween(v, from, to)[input];
        for (const std::int64_t width :
             {std::int64_t{300'000}, 2 * kNsPerMs, 5 * kNsPerMs, 40 * kNsPerMs}) {
            for (const kv::WidthBound bound :
                 {kv::WidthBound::ShorterThan, kv::WidthBound::LongerThan}) {
                std::size_t expected = 0;
                for (const auto& [high, w] : pulses)
                    if (high && (bound == kv::WidthBound::ShorterThan ? w < width : w > width))
                        ++expected;
                const kv::SearchResult r = kv::findPulses(
                    v, {input, kv::PulseLevel::High, bound, width}, from, to, 1'000'000);
                EXPECT_EQ(r.hits.size(), expected) << input << " " << width;
                for (const kv::SearchHit& h : r.hits) EXPECT_TRUE(h.high);
            }
        }
        const kv::SearchResult all = kv::findPulses(
            v, {input, kv::PulseLevel::High, kv::WidthBound::LongerThan, -1}, from, to, 1'000'000);
        if (all.hits.empty()) continue;
        std::int64_t shortest = INT64_MAX, longest = 0;
        for (const kv::SearchHit& h : all.hits) {
            shortest = std::min(shortest, h.widthNs());
            longest = std::max(longest, h.widthNs());
        }
        EXPECT_EQ(shortest, m.shortestHighNs) << input;
        EXPECT_EQ(longest, m.longestHighNs) << input;
    }
}

}  // namespace
