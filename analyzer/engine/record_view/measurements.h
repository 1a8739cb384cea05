#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "analyzer/engine/record_view/timed_samples.h"

namespace kv {

// What one input did between two cursors. Edges and pulses count only within a sweep: the gap
// before the next sweep is no pulse. A pulse counts when both its edges lie between the cursors.
struct InputMeasurement {
    int edges = 0;
    int risingEdges = 0;
    std::int64_t shownNs = 0;  // time between the cursors with a sample showing a known level
    std::int64_t highNs = 0;   // of that, time high
    // Mean interval between successive rising edges of a sweep.
    std::optional<double> periodNs;
    std::optional<std::int64_t> shortestHighNs, longestHighNs;
    std::optional<std::int64_t> shortestLowNs, longestLowNs;

    std::optional<double> highPercent() const;
    std::optional<double> frequencyHz() const;
};

using InputMeasurements = std::array<InputMeasurement, 4>;

// The four inputs (1..4, in that order) between the times a and b, whichever comes first.
InputMeasurements measureBetween(const TimedSamples& samples, std::int64_t a, std::int64_t b);

}  // namespace kv
