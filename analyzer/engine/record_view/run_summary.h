#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "analyzer/engine/record_view/input_run.h"
#include "analyzer/engine/record_view/measurements.h"
#include "analyzer/engine/record_view/timed_samples.h"

namespace kv {

// The cursor measurements, the next change of an input and the next glitch mark from a pyramid
// of the inputs' runs over blocks of 256, 4096, 65536 ... samples, so that a measurement between
// any two times reads a few hundred samples and entries whatever lies between them, with the
// very results of measureBetween. Kept up to date from the samples as they grow, numbered by
// sample number like LevelSummary, so that dropping the oldest samples costs nothing.
class RunSummary {
  public:
    // Glitch marks per input, input 1 first.
    using GlitchCounts = std::array<std::uint64_t, 4>;

    // Takes in the samples added since the last call; a record replaced in place (it shrank, or
    // its samples are no longer the ones taken in) is summarized afresh.
    void update(const TimedSamples& samples);
    void reset();

    InputMeasurements measure(const TimedSamples& samples, std::int64_t a, std::int64_t b) const;

    // The time of the nearest sample strictly after (forward) or before timeNs at which one of
    // the inputs in `inputs` (status bits) changes within its sweep, as nearestChangeNs tells a
    // change.
    std::optional<std::int64_t> nearestChangeNs(const TimedSamples& samples, std::int64_t timeNs,
                                                bool forward, std::uint8_t inputs) const;
    // The time of the nearest sample strictly after or before timeNs with a glitch mark of one of
    // the inputs in `inputs` (bit 0 for input 1 .. bit 3 for input 4).
    std::optional<std::int64_t> nearestGlitchNs(const TimedSamples& samples, std::int64_t timeNs,
                                                bool forward, std::uint8_t inputs) const;
    // The glitch marks of each input over all the samples kept, as a count over them gives it,
    // reading at most a block's samples at each end.
    GlitchCounts glitchCounts(const TimedSamples& samples) const;

  private:
    struct Block {
        InputRuns runs;
        std::int64_t latestHoldEndNs = 0;  // of its samples, the latest one's hold ends then
        std::uint8_t changes = 0;          // status bits of the inputs that change within it
        std::uint8_t glitches = 0;         // glitch marks of its samples, or'ed
    };
    struct Level {
        std::uint64_t blockSize = 0;
        std::vector<Block> blocks;  // block b at b % blocks.size()
        Block building;
    };

    void build(std::uint64_t capacity);
    void take(std::size_t level, std::uint64_t number, const Block& block);
    const Block& block(std::size_t level, std::uint64_t index) const;
    // The largest level whose block starts at sample `number` and ends by `end`, or none.
    std::optional<std::size_t> blockAt(std::uint64_t number, std::uint64_t end) const;
    // The runs of samples [lo, hi) (sample numbers), each held to its full hold.
    void accumulate(const TimedSamples& samples, std::uint64_t lo, std::uint64_t hi,
                    InputRuns& into) const;
    // Takes off the part of their holds after `b` of the samples [lo, hi) that hold past it.
    void trimAfter(const TimedSamples& samples, std::uint64_t lo, std::uint64_t hi, std::int64_t b,
                   InputRuns& into) const;
    void trimBlock(const TimedSamples& samples, std::size_t level, std::uint64_t index,
                   std::int64_t b, InputRuns& into) const;
    // The nearest sample number in [lo, hi) (from the end when !forward) that passes `sample`,
    // looking only into blocks that pass `entry`.
    template <class BlockTest, class SampleTest>
    std::optional<std::uint64_t> find(std::uint64_t lo, std::uint64_t hi, bool forward,
                                      BlockTest entry, SampleTest sample) const;
    template <class BlockTest, class SampleTest>
    std::optional<std::uint64_t> findIn(std::size_t level, std::uint64_t index, bool forward,
                                        BlockTest& entry, SampleTest& sample) const;

    // The marks taken in since firstTaken_ before the first sample of leaf block b taken in, at
    // b % size (as levels_[0].blocks), and up to summarizedTo_: a count over any kept samples is
    // a difference of two of them and a walk within a leaf.
    std::vector<GlitchCounts> glitchesBefore_;
    GlitchCounts glitchesTaken_{};
    // The marks of samples [n, to) one by one.
    static void addGlitches(const TimedSamples& samples, std::uint64_t n, std::uint64_t to,
                            GlitchCounts& into);

    std::vector<Level> levels_;  // levels_[0] has blocks of kLeafSize samples
    std::uint64_t capacity_ = 0;
    std::uint64_t summarizedTo_ = 0;  // the sample number after the last one taken in
    std::uint64_t firstTaken_ = 0;    // the first sample number taken in since the last start
    std::int64_t lastTakenNs_ = 0;    // the time of sample summarizedTo_ - 1, to tell a new record
};

}  // namespace kv
