/*
 * Searches the samples in time order for pulses of a given width or for stretches where a level
 * pattern holds. Both searches start at the first sample not before fromNs, look one sample
 * further back to judge it, and end past toNs, at a full result or when the control says so. Hits
 * found before a stop stay in the result.
 */
#include "analyzer/engine/record_view/record_search.h"

#include <algorithm>
#include <optional>

#include "analyzer/engine/record_view/time_arithmetic.h"
#include "core/line_events.h"

namespace kv {

namespace {

// Both bounds are strict: a width equal to widthNs meets neither.
bool wanted(const PulseQuery& q, bool high, std::int64_t width) {
    if (q.level == PulseLevel::High && !high) return false;
    if (q.level == PulseLevel::Low && high) return false;
    return q.bound == WidthBound::ShorterThan ? width < q.widthNs : width > q.widthNs;
}

// Adds a hit unless the result already has all it may; false once it is full.
bool add(SearchResult& result, const SearchHit& hit, std::size_t maxHits) {
    // Checked before adding, so more is set only when a further hit was really found, not when the
    // list has just filled up.
    if (result.hits.size() >= maxHits) {
        result.more = true;
        return false;
    }
    result.hits.push_back(hit);
    return true;
}

// Tells the share looked at now and then; false (the result marked) once told to stop.
bool goOn(SearchResult& result, const WriteControl& control, std::size_t i, std::size_t first,
          std::size_t n) {
    // The first sample looked at reports a share of 0, so a search can be stopped before it has
    // read anything. Callers are inside their loops, so n is above first and the division holds.
    if ((i - first) % kFileProgressEvery != 0) return true;
    if (control.report(static_cast<double>(i - first) / static_cast<double>(n - first)))
        return true;
    result.cancelled = true;
    return false;
}

}  // namespace

SearchResult findPulses(const TimedSamples& samples, const PulseQuery& query, std::int64_t fromNs,
                        std::int64_t toNs, std::size_t maxHits, const WriteControl& control) {
    SearchResult result;
    if (query.input >= kLineInputBits.size() || toNs < fromNs) return result;
    const std::uint8_t mask = kLineInputBits[query.input];
    const std::size_t n = samples.size();
    std::size_t i = firstAtOrAfter(samples, fromNs);
    std::optional<TimedSample> previous;
    // Lets an edge at the first sample in range be seen: with fromNs at 100, a change between
    // samples at 90 and 100 opens a pulse at 100.
    if (i > 0 && i < n) previous = samples.at(i - 1);
    // The last edge within the present sweep, from fromNs on.
    bool haveEdge = false;
    std::int64_t lastEdgeNs = 0;
    for (const std::size_t first = i; i < n; ++i) {
        if (!goOn(result, control, i, first, n)) break;
        const TimedSample s = samples.at(i);
        // A pulse still open here is dropped, as its closing edge would lie past toNs.
        if (s.timeNs > toNs) break;
        const bool sameSweep = previous && previous->sweep == s.sweep;
        const bool known = (s.unknown & mask) == 0;
        if (!sameSweep || !known) {
            haveEdge = false;
        } else if ((previous->unknown & mask) == 0 && ((previous->status ^ s.status) & mask) != 0) {
            // The pulse that ends here had the level the input leaves now.
            const bool high = (s.status & mask) == 0;
            if (haveEdge) {
                const std::int64_t width = subSaturated(s.timeNs, lastEdgeNs);
                if (wanted(query, high, width) &&
                    !add(result, {lastEdgeNs, s.timeNs, high}, maxHits))
                    break;
            }
            // An edge closes one pulse and opens the next, whether or not the closed one was
            // wanted.
            haveEdge = true;
            lastEdgeNs = s.timeNs;
        }
        previous = s;
    }
    return result;
}

SearchResult findPattern(const TimedSamples& samples, const PatternQuery& query,
                         std::int64_t fromNs, std::int64_t toNs, std::size_t maxHits,
                         const WriteControl& control) {
    SearchResult result;
    if (toNs < fromNs) return result;
    // With care at 0 every sample matches, so a stretch then runs to the end of its sweep.
    const std::uint8_t care = query.care & kLineLevelMask;
    auto matches = [&](const TimedSample& s) {
        return (s.unknown & care) == 0 && ((s.status ^ query.levels) & care) == 0;
    };
    const std::size_t n = samples.size();
    std::size_t i = firstAtOrAfter(samples, fromNs);
    std::optional<TimedSample> previous;
    if (i > 0 && i < n) previous = samples.at(i - 1);
    const std::size_t first = i;
    while (i < n) {
        if (!goOn(result, control, i, first, n)) break;
        // i moves on at once, so the inner loop starts at the sample after the one that began the
        // stretch.
        const TimedSample s = samples.at(i++);
        if (s.timeNs > toNs) break;
        const bool begins =
            matches(s) && !(previous && previous->sweep == s.sweep && matches(*previous));
        previous = s;
        if (!begins) continue;
        // It holds until a sample of its sweep that does not match, or to the end of the hold
        // of the sweep's last sample.
        SearchHit hit{s.timeNs, 0, false};
        // toNs is not looked at here: a stretch that begins in range is followed to its end.
        // Matches at 10 and 20 and a miss at 30 give a hit from 10 to 30.
        for (;;) {
            if (i == n) {
                hit.endNs = holdEndNs(samples, n - 1);
                break;
            }
            const TimedSample next = samples.at(i);
            if (next.sweep != previous->sweep) {
                hit.endNs = addSaturated(previous->timeNs, samples.lastHoldNs(previous->sweep));
                break;
            }
            // The miss is left at i for the outer loop, which reads it next with the last match as
            // previous.
            if (!matches(next)) {
                hit.endNs = next.timeNs;
                break;
            }
            previous = next;
            ++i;
        }
        if (!add(result, hit, maxHits)) break;
    }
    return result;
}

}  // namespace kv
