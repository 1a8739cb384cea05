#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "analyzer/engine/record_view/measurements.h"

namespace kv {

// What one input did over a run of consecutive samples, kept so that two runs side by side add
// up to the account of both: the counts and times inside it, and its first and last edges with
// whether a break (a new sweep, a level not known) separates them from the run's ends, so that
// the pulse and the period across the seam are found when two runs are joined.
struct InputRun {
    struct Mark {
        std::int64_t timeNs = 0;
        bool present = false;
        bool rising = false;
        bool cut = false;  // a break lies between the mark and the run's near end
    };

    std::int64_t edges = 0;
    std::int64_t risingEdges = 0;
    std::int64_t shownNs = 0;
    std::int64_t highNs = 0;
    std::int64_t periodSumNs = 0;  // intervals between successive rising edges, summed
    std::int64_t periods = 0;
    std::int64_t shortestHighNs = kNone, longestHighNs = -1;
    std::int64_t shortestLowNs = kNone, longestLowNs = -1;
    Mark firstEdge, lastEdge, firstRise, lastRise;
    bool broken = false;  // some break lies within the run

    static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();

    // One sample: `restart` when it begins a sweep or its level is not known (no pulse runs
    // across it), `edge` when its level differs from the known one before it in its sweep.
    void addSample(std::int64_t timeNs, std::int64_t heldNs, bool known, bool high, bool restart,
                   bool edge);
    // The run that follows this one.
    void append(const InputRun& next);
    // The measurement this run amounts to.
    InputMeasurement measurement() const;
};

using InputRuns = std::array<InputRun, 4>;

}  // namespace kv
