/*
 * Measures the inputs between two times in one pass over the samples. measureBetween() starts at
 * the sample showing at the earlier time and feeds level times and edges into one InputTracker per
 * input, which remembers the last edge and rise of the sweep. The mean period is worked out after
 * the loop, from the tracker's sum and count. The pass reads each sample in the range, so its cost
 * grows with the range.
 */
#include "analyzer/engine/record_view/measurements.h"

#include <algorithm>

#include "analyzer/engine/record_view/time_arithmetic.h"
#include "core/line_events.h"

namespace kv {

// Empty when no known level was shown, which also keeps the division from a zero divisor.
std::optional<double> InputMeasurement::highPercent() const {
    if (shownNs <= 0) return std::nullopt;
    return 100.0 * static_cast<double>(highNs) / static_cast<double>(shownNs);
}

std::optional<double> InputMeasurement::frequencyHz() const {
    if (!periodNs || *periodNs <= 0) return std::nullopt;
    return 1e9 / *periodNs;
}

namespace {

void widen(std::optional<std::int64_t>& shortest, std::optional<std::int64_t>& longest,
           std::int64_t width) {
    shortest = shortest ? std::min(*shortest, width) : width;
    longest = longest ? std::max(*longest, width) : width;
}

// The running account of one input while the samples between the cursors go by.
struct InputTracker {
    std::uint8_t mask = 0;
    InputMeasurement result;
    std::optional<std::int64_t> lastEdgeNs;  // of the current sweep, between the cursors
    std::optional<std::int64_t> lastRiseNs;
    double periodSumNs = 0;
    int periods = 0;

    // Forgets the open pulse and period, so the next edge opens a pulse without closing one. The
    // totals stay.
    void newSweep() {
        lastEdgeNs.reset();
        lastRiseNs.reset();
    }

    void edge(std::int64_t t, bool rising) {
        ++result.edges;
        if (lastEdgeNs) {
            // The pulse that ends here had the level the input leaves now.
            const std::int64_t width = subSaturated(t, *lastEdgeNs);
            if (rising)
                widen(result.shortestLowNs, result.longestLowNs, width);
            else
                widen(result.shortestHighNs, result.longestHighNs, width);
        }
        lastEdgeNs = t;
        if (rising) {
            ++result.risingEdges;
            if (lastRiseNs) {
                // Converted before subtracting, so that times far apart cannot overflow the
                // integer type.
                periodSumNs += static_cast<double>(t) - static_cast<double>(*lastRiseNs);
                ++periods;
            }
            lastRiseNs = t;
        }
    }
};

}  // namespace

InputMeasurements measureBetween(const TimedSamples& samples, std::int64_t a, std::int64_t b) {
    if (b < a) std::swap(a, b);
    std::array<InputTracker, 4> inputs;
    for (std::size_t k = 0; k < 4; ++k) inputs[k].mask = kLineInputBits[k];

    const std::size_t n = samples.size();
    // When no sample shows at a, the pass starts at the first one not before it.
    std::size_t i = shownAt(samples, a);
    if (i >= n) i = firstAtOrAfter(samples, a);
    bool havePrevious = false;
    TimedSample previous;
    // Read from outside the range so that an edge at the first sample looked at can be told.
    if (i < n && i > 0) {
        previous = samples.at(i - 1);
        havePrevious = true;
    }
    // Each sample is read once: the one after it tells until when it shows.
    std::optional<TimedSample> current;
    if (i < n) current = samples.at(i);
    for (; current && current->timeNs <= b; ++i) {
        const TimedSample s = *current;
        current.reset();
        if (i + 1 < n) current = samples.at(i + 1);
        // The last sample of a sweep holds for the sweep's own hold time, not across the gap to
        // the next sweep.
        const std::int64_t holdEnd = current && current->sweep == s.sweep
                                         ? current->timeNs
                                         : addSaturated(s.timeNs, samples.lastHoldNs(s.sweep));
        const bool sameSweep = havePrevious && previous.sweep == s.sweep;
        const std::int64_t from = std::max(s.timeNs, a);
        const std::int64_t to = std::min(holdEnd, b);
        // With a at 100 and b at 200, a sample at 90 followed by one at 150 adds 50, and the later
        // one, held to 230, adds another 50.
        const std::int64_t shown = std::max<std::int64_t>(0, subSaturated(to, from));
        for (InputTracker& input : inputs) {
            // An unknown level shows neither level, and no pulse or edge runs across it.
            if (!sameSweep || (s.unknown & input.mask) != 0) input.newSweep();
            if ((s.unknown & input.mask) != 0) continue;
            const bool high = (s.status & input.mask) != 0;
            input.result.shownNs = addSaturated(input.result.shownNs, shown);
            if (high) input.result.highNs = addSaturated(input.result.highNs, shown);
            const bool wasKnown = (previous.unknown & input.mask) == 0;
            // An edge before a is left out, and so the pulse it began is not measured either.
            // Without a previous sample sameSweep is false, so the blank one decides nothing.
            if (sameSweep && wasKnown && s.timeNs >= a &&
                high != ((previous.status & input.mask) != 0))
                input.edge(s.timeNs, high);
        }
        previous = s;
        havePrevious = true;
    }

    InputMeasurements result;
    for (std::size_t k = 0; k < 4; ++k) {
        result[k] = inputs[k].result;
        // It takes two rises with no break between them to make a period; otherwise periodNs stays
        // empty.
        if (inputs[k].periods > 0) result[k].periodNs = inputs[k].periodSumNs / inputs[k].periods;
    }
    return result;
}

}  // namespace kv
