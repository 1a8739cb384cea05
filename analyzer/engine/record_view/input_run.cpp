/*
 * Keeps the account of one input as a value that can be joined to its neighbour's. A sample is
 * first made into a run of its own and then goes through append(), so single samples and whole
 * runs obey the same rules at the seam. measurement() turns the joined totals into the figures
 * given out. Runs have to be joined in time order, since the last marks of one meet the first
 * marks of the next.
 */
#include "analyzer/engine/record_view/input_run.h"

#include <algorithm>

#include "analyzer/engine/record_view/time_arithmetic.h"

namespace kv {

namespace {

void widen(std::int64_t& shortest, std::int64_t& longest, std::int64_t width) {
    shortest = std::min(shortest, width);
    longest = std::max(longest, width);
}

}  // namespace

void InputRun::addSample(std::int64_t timeNs, std::int64_t heldNs, bool known, bool high,
                         bool restart, bool edge) {
    InputRun one;
    if (known) {
        one.shownNs = heldNs;
        if (high) one.highNs = heldNs;
    }
    // No edge is recorded for a restart, and the break it leaves keeps later pulses from starting
    // before it.
    if (restart) {
        one.broken = true;
    } else if (edge) {
        one.edges = 1;
        one.firstEdge = one.lastEdge = {timeNs, true, high, false};
        if (high) {
            one.risingEdges = 1;
            one.firstRise = one.lastRise = one.firstEdge;
        }
    }
    append(one);
}

// Works out the seam while the marks and broken still describe this run alone; they change only
// after the widths are taken. A rise at 100 joined to a fall at 130 gives a high pulse of 30, and
// a next rise at 200 gives a low one of 70 and a period of 100.
void InputRun::append(const InputRun& next) {
    edges += next.edges;
    risingEdges += next.risingEdges;
    shownNs = addSaturated(shownNs, next.shownNs);
    highNs = addSaturated(highNs, next.highNs);
    periodSumNs = addSaturated(periodSumNs, next.periodSumNs);
    periods += next.periods;
    shortestHighNs = std::min(shortestHighNs, next.shortestHighNs);
    longestHighNs = std::max(longestHighNs, next.longestHighNs);
    shortestLowNs = std::min(shortestLowNs, next.shortestLowNs);
    longestLowNs = std::max(longestLowNs, next.longestLowNs);

    // The pulse across the seam had the level its closing edge leaves.
    if (lastEdge.present && !lastEdge.cut && next.firstEdge.present && !next.firstEdge.cut) {
        const std::int64_t width = subSaturated(next.firstEdge.timeNs, lastEdge.timeNs);
        if (next.firstEdge.rising)
            widen(shortestLowNs, longestLowNs, width);
        else
            widen(shortestHighNs, longestHighNs, width);
    }
    if (lastRise.present && !lastRise.cut && next.firstRise.present && !next.firstRise.cut) {
        periodSumNs =
            addSaturated(periodSumNs, subSaturated(next.firstRise.timeNs, lastRise.timeNs));
        ++periods;
    }
    auto joinFirst = [&](Mark& mine, const Mark& theirs) {
        if (mine.present) return;
        mine = theirs;
        // broken is still this run's own here, so it tells of a break before the mark taken over.
        mine.cut = theirs.cut || broken;
    };
    auto joinLast = [&](Mark& mine, const Mark& theirs) {
        if (theirs.present) {
            mine = theirs;
        } else if (next.broken) {
            mine.cut = true;
        }
    };
    joinFirst(firstEdge, next.firstEdge);
    joinFirst(firstRise, next.firstRise);
    joinLast(lastEdge, next.lastEdge);
    joinLast(lastRise, next.lastRise);
    broken = broken || next.broken;
}

InputMeasurement InputRun::measurement() const {
    InputMeasurement m;
    m.edges = static_cast<int>(std::min<std::int64_t>(edges, std::numeric_limits<int>::max()));
    m.risingEdges =
        static_cast<int>(std::min<std::int64_t>(risingEdges, std::numeric_limits<int>::max()));
    m.shownNs = shownNs;
    m.highNs = highNs;
    if (periods > 0) m.periodNs = static_cast<double>(periodSumNs) / static_cast<double>(periods);
    // A longest of -1 means no such pulse was seen, so the starting values stay inside; a width of
    // zero still counts.
    if (longestHighNs >= 0) {
        m.shortestHighNs = shortestHighNs;
        m.longestHighNs = longestHighNs;
    }
    if (longestLowNs >= 0) {
        m.shortestLowNs = shortestLowNs;
        m.longestLowNs = longestLowNs;
    }
    return m;
}

}  // namespace kv
