/*
 * Finds samples by time: which one shows at a moment, until when it holds, and where the nearest
 * change lies. The lookups by time share one binary search, partition, so they need the samples in
 * time order. The change search then walks sample by sample from there.
 */
#include "analyzer/engine/record_view/timed_samples.h"

#include "analyzer/engine/record_view/time_arithmetic.h"
#include "core/line_events.h"

namespace kv {

std::int64_t holdEndNs(const TimedSamples& samples, std::size_t index) {
    const TimedSample s = samples.at(index);
    if (index + 1 < samples.size()) {
        const TimedSample next = samples.at(index + 1);
        if (next.sweep == s.sweep) return next.timeNs;
    }
    return addSaturated(s.timeNs, samples.lastHoldNs(s.sweep));
}

namespace {

// The first index whose sample is not before timeNs (or, with `strictly`, is after it).
std::size_t partition(const TimedSamples& samples, std::int64_t timeNs, bool strictly) {
    std::size_t lo = 0;
    std::size_t hi = samples.size();
    // Samples before lo fail the test and those from hi on pass it, so an empty record gives 0 and
    // no match gives size().
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const std::int64_t t = samples.at(mid).timeNs;
        if (t < timeNs || (strictly && t == timeNs))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace

std::size_t firstAtOrAfter(const TimedSamples& samples, std::int64_t timeNs) {
    return partition(samples, timeNs, false);
}

std::size_t shownAt(const TimedSamples& samples, std::int64_t timeNs) {
    // With times 10, 20, 20 and timeNs 20 this gives 3, so the candidate is 2, the last of equal
    // times.
    const std::size_t after = partition(samples, timeNs, true);
    if (after == 0) return samples.size();
    const std::size_t candidate = after - 1;
    // A sample shows at its own time even when its hold is zero, which the test below would turn
    // down.
    if (samples.at(candidate).timeNs == timeNs) return candidate;
    return holdEndNs(samples, candidate) > timeNs ? candidate : samples.size();
}

std::optional<std::int64_t> nearestChangeNs(const TimedSamples& samples, std::int64_t timeNs,
                                            bool forward) {
    auto changesAt = [&](std::size_t i) {
        if (i == 0) return false;
        const TimedSample before = samples.at(i - 1);
        const TimedSample s = samples.at(i);
        return before.sweep == s.sweep &&
               (((before.status ^ s.status) | (before.unknown ^ s.unknown)) & kLineLevelMask) != 0;
    };
    const std::size_t n = samples.size();
    if (forward) {
        for (std::size_t i = partition(samples, timeNs, true); i < n; ++i)
            if (changesAt(i)) return samples.at(i).timeNs;
    } else {
        // Not strict, so samples at timeNs itself are left out; a start of 3 looks at 2, 1, then
        // 0.
        for (std::size_t i = partition(samples, timeNs, false); i-- > 0;)
            if (changesAt(i)) return samples.at(i).timeNs;
    }
    return std::nullopt;
}

}  // namespace kv
