#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analyzer/engine/record/file_output.h"
#include "analyzer/engine/record_view/timed_samples.h"

namespace kv {

// Which pulses a search is after: high, low or either, of one input, shorter or longer than a
// width. A pulse is what the measurements count as one: the time between two successive edges
// of the input within a sweep, its level known throughout.
enum class PulseLevel : std::uint8_t { High, Low, Either };
enum class WidthBound : std::uint8_t { ShorterThan, LongerThan };

struct PulseQuery {
    std::size_t input = 0;  // 0 for input 1 .. 3 for input 4
    PulseLevel level = PulseLevel::Either;
    WidthBound bound = WidthBound::ShorterThan;
    std::int64_t widthNs = 0;
};

// A level pattern: every input whose status bit is in `care` at the level of its bit in
// `levels` (set: high); the other inputs at any level. A level not known matches neither.
struct PatternQuery {
    std::uint8_t care = 0;
    std::uint8_t levels = 0;
};

// One place found: a pulse from its leading to its trailing edge, or a stretch of time the
// pattern held, from the sample that began it to the end of the last one's hold.
struct SearchHit {
    std::int64_t startNs = 0;
    std::int64_t endNs = 0;
    bool high = false;  // a pulse's level
    std::int64_t widthNs() const { return endNs - startNs; }
};

struct SearchResult {
    std::vector<SearchHit> hits;  // in time order
    bool more = false;            // there are more than the hits asked for at most
    bool cancelled = false;       // stopped when told: the hits found up to then
};

// The pulses that begin and end between fromNs and toNs, at most maxHits of them. `control`
// hears the share of the samples looked at every kFileProgressEvery of them, and stops the
// search when it says so.
SearchResult findPulses(const TimedSamples& samples, const PulseQuery& query, std::int64_t fromNs,
                        std::int64_t toNs, std::size_t maxHits, const WriteControl& control = {});

// The stretches in which the pattern begins to hold between fromNs and toNs (a sample that
// matches after one of its sweep that did not, or a sweep's first), at most maxHits of them.
SearchResult findPattern(const TimedSamples& samples, const PatternQuery& query,
                         std::int64_t fromNs, std::int64_t toNs, std::size_t maxHits,
                         const WriteControl& control = {});

}  // namespace kv
