#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analyzer/engine/record_view/timed_samples.h"

namespace kv {

// The levels of the four inputs over a run of samples, as status bits: `any` holds the bits that
// were set in at least one sample, `all` those set in every one. A bit in `any` but not in `all`
// changed within the run. Samples whose level of an input is not known count for neither; they
// set its bit in `unknown`.
struct LevelSpan {
    std::uint8_t any = 0;
    std::uint8_t all = 0xFF;
    std::uint8_t unknown = 0;
    void add(std::uint8_t status, std::uint8_t notKnown = 0) {
        any |= static_cast<std::uint8_t>(status & ~notKnown);
        all &= static_cast<std::uint8_t>(status | notKnown);
        unknown |= notKnown;
    }
    void add(const LevelSpan& other) {
        any |= other.any;
        all &= other.all;
        unknown |= other.unknown;
    }
};

// What one pixel column of the viewer shows over its stretch of time.
struct ColumnLevels {
    LevelSpan levels;
    bool shown = false;       // some sample shows its level within the column
    bool sweepStart = false;  // a sweep begins within the column
    bool trigger = false;     // and that sweep began on its trigger edge
};

// A pyramid of level spans over blocks of 16, 256, 4096 ... samples, so that the levels of any
// run of samples come from a few dozen entries whatever its length: a picture of a million
// samples costs about what one of a thousand does. It is kept up to date from the samples as
// they grow (amortized O(1) a sample), numbered by sample number, so that dropping the oldest
// samples costs nothing.
class LevelSummary {
  public:
    // Takes in the samples added since the last call. Samples that were replaced rather than
    // added to (fewer than before, or a new record) need reset() first; a record that shrank is
    // noticed and summarized afresh.
    void update(const TimedSamples& samples);
    void reset();

    // The levels over samples [from, to) (indices into `samples`, which update() has seen).
    LevelSpan over(const TimedSamples& samples, std::size_t from, std::size_t to) const;

    // One entry per column: column c covers [startNs + c·nsPerColumn, startNs + (c+1)·nsPerColumn).
    void columns(const TimedSamples& samples, double startNs, double nsPerColumn,
                 std::vector<ColumnLevels>& out) const;

  private:
    struct Level {
        std::uint64_t blockSize = 0;   // samples per block
        std::vector<LevelSpan> spans;  // block b at b % spans.size()
        LevelSpan building;            // the block being filled
    };

    void build(std::uint64_t capacity);
    void take(std::size_t level, std::uint64_t number, const LevelSpan& span);
    void combine(const TimedSamples& samples, std::size_t level, std::uint64_t lo, std::uint64_t hi,
                 LevelSpan& into) const;

    std::vector<Level> levels_;  // levels_[0] has blocks of 16 samples
    std::uint64_t capacity_ = 0;
    std::uint64_t summarizedTo_ = 0;  // the sample number after the last one taken in
};

}  // namespace kv
