/*
 * Answers measurements, glitch counts and searches for the nearest change or mark from blocks of
 * samples summed up beforehand, so that long ranges need not be read sample by sample. update()
 * has to see the samples first; it feeds them through take(), which fills blocks of 256 samples
 * and, from these, blocks sixteen times larger at each further level. Queries walk their range
 * with the largest complete blocks that fit and read single samples at the ends. Blocks are
 * addressed by sample number, not index, so dropping old samples moves nothing.
 */
#include "analyzer/engine/record_view/run_summary.h"

#include <algorithm>

#include "analyzer/engine/record/capture_record.h"
#include "analyzer/engine/record_view/time_arithmetic.h"
#include "core/line_events.h"

namespace kv {

namespace {

constexpr std::uint64_t kLeafSize = 256;
constexpr std::uint64_t kFanout = 16;
constexpr std::uint64_t kMinCapacity = 1 << 20;

struct SampleFacts {
    TimedSample sample;
    std::optional<TimedSample> previous;  // the one before it, when kept
    std::int64_t holdEndNs = 0;
};

SampleFacts factsOf(const TimedSamples& samples, std::size_t i) {
    SampleFacts f;
    f.sample = samples.at(i);
    if (i > 0) f.previous = samples.at(i - 1);
    f.holdEndNs = holdEndNs(samples, i);
    return f;
}

// False for the oldest kept sample, which has no previous one and so counts as a restart.
bool sameSweep(const SampleFacts& f) {
    return f.previous && f.previous->sweep == f.sample.sweep;
}

// What the sample adds to input k's run, held from `fromNs` to `toNs`; its edge counts only when
// `edgeCounts`.
void addTo(InputRun& run, const SampleFacts& f, std::size_t k, std::int64_t heldNs,
           bool edgeCounts) {
    const std::uint8_t mask = kLineInputBits[k];
    const TimedSample& s = f.sample;
    const bool known = (s.unknown & mask) == 0;
    const bool restart = !sameSweep(f) || !known;
    const bool edge = !restart && (f.previous->unknown & mask) == 0 &&
                      ((f.previous->status ^ s.status) & mask) != 0;
    run.addSample(s.timeNs, heldNs, known, (s.status & mask) != 0, restart, edge && edgeCounts);
}

// The first index whose sample comes after timeNs.
std::size_t firstAfter(const TimedSamples& samples, std::int64_t timeNs) {
    // Returning here keeps the + 1 below from overflowing. The lower clamp does no more than start
    // the search at the negative limit.
    if (timeNs >= kRecordTimeLimitNs) return samples.size();
    return firstAtOrAfter(samples, std::max(timeNs, -kRecordTimeLimitNs - 1) + 1);
}

}  // namespace

void RunSummary::reset() {
    levels_.clear();
    glitchesBefore_.clear();
    glitchesTaken_ = {};
    capacity_ = 0;
    summarizedTo_ = 0;
    firstTaken_ = 0;
    lastTakenNs_ = 0;
}

// Makes empty levels for at most `capacity` kept samples. A capacity of 2^20 gives blocks of 256,
// 4096, 65536 and 1048576 samples, the first level with 4098 slots. The two spare slots leave room
// for blocks only partly among the kept samples, so that live blocks do not share a slot.
void RunSummary::build(std::uint64_t capacity) {
    levels_.clear();
    capacity_ = capacity;
    for (std::uint64_t size = kLeafSize; size <= capacity; size *= kFanout) {
        Level level;
        level.blockSize = size;
        level.blocks.resize(static_cast<std::size_t>(capacity / size + 2));
        levels_.push_back(std::move(level));
    }
    // One count for each leaf slot, found by the same remainder as the leaf itself.
    glitchesBefore_.assign(levels_.empty() ? 0 : levels_[0].blocks.size(), GlitchCounts{});
    glitchesTaken_ = {};
}

namespace {

void join(InputRuns& into, const InputRuns& next) {
    for (std::size_t k = 0; k < 4; ++k) into[k].append(next[k]);
}

}  // namespace

// Adds a part to the block being filled and, when `number` is that block's last sample, stores it
// and hands it up as one part of the next level. Sample 255 completes leaf 0; sample 4095
// completes leaf 15 and with it the first block of 4096.
void RunSummary::take(std::size_t level, std::uint64_t number, const Block& part) {
    if (level >= levels_.size()) return;
    Level& l = levels_[level];
    // The part goes after what is already there; the other way round, the seam would be measured
    // backwards.
    join(l.building.runs, part.runs);
    l.building.latestHoldEndNs = std::max(l.building.latestHoldEndNs, part.latestHoldEndNs);
    l.building.changes |= part.changes;
    l.building.glitches |= part.glitches;
    if ((number + 1) % l.blockSize != 0) return;
    const Block done = l.building;
    l.blocks[static_cast<std::size_t>(number / l.blockSize % l.blocks.size())] = done;
    l.building = Block{};
    take(level + 1, number, done);
}

// Takes in what was added since the last call, starting afresh when the samples are not a
// continuation of those seen before.
void RunSummary::update(const TimedSamples& samples) {
    const std::uint64_t first = samples.firstNumber();
    const std::uint64_t end = first + samples.size();
    bool replaced = end < summarizedTo_ || samples.size() > capacity_;
    // A replacement may be as long as the old record, so the time of the last sample taken in is
    // compared too. The index is valid because end is known here to be no less than summarizedTo_.
    if (!replaced && summarizedTo_ > first)
        replaced =
            samples.at(static_cast<std::size_t>(summarizedTo_ - 1 - first)).timeNs != lastTakenNs_;
    if (replaced) {
        // Twice the present size leaves room to grow, so a steadily growing record is rebuilt only
        // now and then: 1500000 samples give a capacity of 3000000.
        build(std::max<std::uint64_t>(kMinCapacity, samples.size() * 2));
        summarizedTo_ = first;
        firstTaken_ = first;
    }
    if (summarizedTo_ < first) {
        // Dropped before they were taken in: the blocks begun before them are never asked for.
        for (Level& l : levels_) l.building = Block{};
        glitchesTaken_ = {};
        summarizedTo_ = first;
        // Blocks that begin before this number are refused by blockAt(), which keeps partly filled
        // and outdated ones out of the answers.
        firstTaken_ = first;
    }
    // A sample is taken in once the next one is there: until then its hold may still change.
    for (; summarizedTo_ + 1 < end; ++summarizedTo_) {
        const SampleFacts f = factsOf(samples, static_cast<std::size_t>(summarizedTo_ - first));
        Block one;
        // The whole hold goes in, as a block cannot know where a later query will end; measure()
        // cuts the excess off again.
        for (std::size_t k = 0; k < 4; ++k)
            addTo(one.runs[k], f, k, subSaturated(f.holdEndNs, f.sample.timeNs), true);
        one.latestHoldEndNs = f.holdEndNs;
        // A level becoming known or unknown counts as a change as well; the step from one sweep to
        // the next does not.
        if (sameSweep(f))
            one.changes = static_cast<std::uint8_t>(((f.previous->status ^ f.sample.status) |
                                                     (f.previous->unknown ^ f.sample.unknown)) &
                                                    kLineLevelMask);
        one.glitches = f.sample.flags;
        // Noted before this sample's own marks are added, so the count covers what came before the
        // leaf. The first sample taken in may lie inside a leaf and gets an entry too.
        if (!glitchesBefore_.empty() &&
            (summarizedTo_ % kLeafSize == 0 || summarizedTo_ == firstTaken_))
            glitchesBefore_[static_cast<std::size_t>(summarizedTo_ / kLeafSize %
                                                     glitchesBefore_.size())] = glitchesTaken_;
        for (std::size_t k = 0; k < 4; ++k) glitchesTaken_[k] += (f.sample.flags >> k) & 1u;
        take(0, summarizedTo_, one);
        lastTakenNs_ = f.sample.timeNs;
    }
}

void RunSummary::addGlitches(const TimedSamples& samples, std::uint64_t n, std::uint64_t to,
                             GlitchCounts& into) {
    const std::uint64_t first = samples.firstNumber();
    for (; n < to; ++n) {
        const std::uint8_t flags = samples.at(static_cast<std::size_t>(n - first)).flags;
        for (std::size_t k = 0; k < 4; ++k) into[k] += (flags >> k) & 1u;
    }
}

// Counts the marks of the kept samples from running totals, reading only about a leaf of samples
// at the old end and those not yet taken in at the new end.
RunSummary::GlitchCounts RunSummary::glitchCounts(const TimedSamples& samples) const {
    const std::uint64_t first = samples.firstNumber();
    const std::uint64_t end = first + samples.size();
    GlitchCounts counts{};
    // The totals do not fit these samples, or nothing kept was taken in, so they are counted one
    // by one.
    if (glitchesBefore_.empty() || first < firstTaken_ || first >= summarizedTo_ ||
        end < summarizedTo_) {
        addGlitches(samples, first, end, counts);
        return counts;
    }
    // Those taken in before `first`: the count at the next leaf's start (or at the end of what
    // was taken in) less the marks from `first` up to it; the leaf holding `first` may have
    // begun before the oldest sample kept.
    const std::uint64_t next = (first / kLeafSize + 1) * kLeafSize;
    GlitchCounts before =
        next < summarizedTo_
            ? glitchesBefore_[static_cast<std::size_t>(next / kLeafSize % glitchesBefore_.size())]
            : glitchesTaken_;
    GlitchCounts between{};
    // When the leaf is still being filled, the count used is that of all taken in, so the marks
    // are read up to there.
    addGlitches(samples, first, std::min(next, summarizedTo_), between);
    for (std::size_t k = 0; k < 4; ++k) counts[k] = glitchesTaken_[k] - (before[k] - between[k]);
    addGlitches(samples, summarizedTo_, end, counts);  // the newest, not taken in yet
    return counts;
}

// Does not check that the slot still holds this block: ask only for blocks that blockAt()
// accepted, or for those inside them.
const RunSummary::Block& RunSummary::block(std::size_t level, std::uint64_t index) const {
    const Level& l = levels_[level];
    return l.blocks[static_cast<std::size_t>(index % l.blocks.size())];
}

// The level of the largest complete block that starts at `number` and ends by `end`, or nothing
// when a single sample has to be read. From 4096 with end at 9000 it is the block of 4096 samples,
// which ends at 8192.
std::optional<std::size_t> RunSummary::blockAt(std::uint64_t number, std::uint64_t end) const {
    std::optional<std::size_t> best;
    if (end > summarizedTo_) end = summarizedTo_;
    if (number < firstTaken_) return best;
    for (std::size_t level = 0; level < levels_.size(); ++level) {
        const std::uint64_t size = levels_[level].blockSize;
        // Sizes are multiples of one another, so once one does not fit, no larger one can.
        if (number % size != 0 || number + size > end) break;
        best = level;
    }
    return best;
}

// Joins the samples [lo, hi) onto `into` from left to right. With all of it taken in, 250 to 8200
// becomes 6 samples, 15 leaves, one block of 4096 and 8 samples.
void RunSummary::accumulate(const TimedSamples& samples, std::uint64_t lo, std::uint64_t hi,
                            InputRuns& into) const {
    const std::uint64_t first = samples.firstNumber();
    for (std::uint64_t n = lo; n < hi;) {
        if (const auto level = blockAt(n, hi)) {
            const std::uint64_t size = levels_[*level].blockSize;
            join(into, block(*level, n / size).runs);
            n += size;
            continue;
        }
        // Also reads the sample before n, so an edge at the start of the range is found.
        const SampleFacts f = factsOf(samples, static_cast<std::size_t>(n - first));
        for (std::size_t k = 0; k < 4; ++k)
            addTo(into[k], f, k, subSaturated(f.holdEndNs, f.sample.timeNs), true);
        ++n;
    }
}

namespace {

// Takes back the part of a sample's hold after b. A sample at 90 held to 130 loses 30 when b is
// 100.
void trimSample(const TimedSamples& samples, std::size_t i, std::int64_t b, InputRuns& into) {
    const std::int64_t holdEnd = holdEndNs(samples, i);
    if (holdEnd <= b) return;
    const TimedSample s = samples.at(i);
    const std::int64_t over = subSaturated(holdEnd, std::max(b, s.timeNs));
    for (std::size_t k = 0; k < 4; ++k) {
        const std::uint8_t mask = kLineInputBits[k];
        // An unknown level added no time, so there is none to take back.
        if ((s.unknown & mask) != 0) continue;
        into[k].shownNs = subSaturated(into[k].shownNs, over);
        if ((s.status & mask) != 0) into[k].highNs = subSaturated(into[k].highNs, over);
    }
}

}  // namespace

// Passes over a block whose holds all end by b, and otherwise goes down to the samples that do
// hold past it. Since few samples near b do so as a rule, little of the block is read.
void RunSummary::trimBlock(const TimedSamples& samples, std::size_t level, std::uint64_t index,
                           std::int64_t b, InputRuns& into) const {
    if (block(level, index).latestHoldEndNs <= b) return;
    if (level == 0) {
        const std::uint64_t first = samples.firstNumber();
        for (std::uint64_t n = index * kLeafSize; n < (index + 1) * kLeafSize; ++n)
            trimSample(samples, static_cast<std::size_t>(n - first), b, into);
        return;
    }
    for (std::uint64_t child = index * kFanout; child < (index + 1) * kFanout; ++child)
        trimBlock(samples, level - 1, child, b, into);
}

// Has to cover the same range that accumulate() added with whole holds, or time would be taken
// back that was not put in.
void RunSummary::trimAfter(const TimedSamples& samples, std::uint64_t lo, std::uint64_t hi,
                           std::int64_t b, InputRuns& into) const {
    const std::uint64_t first = samples.firstNumber();
    for (std::uint64_t n = lo; n < hi;) {
        if (const auto level = blockAt(n, hi)) {
            const std::uint64_t size = levels_[*level].blockSize;
            trimBlock(samples, *level, n / size, b, into);
            n += size;
            continue;
        }
        trimSample(samples, static_cast<std::size_t>(n - first), b, into);
        ++n;
    }
}

// Gives the edges, pulses and times between a and b. With a at 100, b at 200 and samples at 90,
// 150 and 180, the last held to 250, the first adds 50, the second 30 and the third 70, of which
// 50 is taken back: 100 in all.
InputMeasurements RunSummary::measure(const TimedSamples& samples, std::int64_t a,
                                      std::int64_t b) const {
    if (b < a) std::swap(a, b);
    InputMeasurements result;
    const std::size_t n = samples.size();
    std::size_t i0 = shownAt(samples, a);
    if (i0 >= n) i0 = firstAtOrAfter(samples, a);
    const std::size_t end = firstAfter(samples, b);
    // Nothing shows or begins between the cursors; this also keeps factsOf() from an index past
    // the end.
    if (i0 >= end) return result;

    // The sample showing at a: only its part between the cursors counts, and its edge only when
    // it lies between them.
    InputRuns runs;
    const SampleFacts f = factsOf(samples, i0);
    const std::int64_t shown = std::max<std::int64_t>(
        0, subSaturated(std::min(f.holdEndNs, b), std::max(f.sample.timeNs, a)));
    for (std::size_t k = 0; k < 4; ++k) addTo(runs[k], f, k, shown, f.sample.timeNs >= a);
    // Every later one lies after a; those holding past b are cut back to it.
    const std::uint64_t first = samples.firstNumber();
    accumulate(samples, first + i0 + 1, first + end, runs);
    trimAfter(samples, first + i0 + 1, first + end, b, runs);
    for (std::size_t k = 0; k < 4; ++k) result[k] = runs[k].measurement();
    return result;
}

// Searches inside one block, going down only into parts whose summary passes `entry`. Parts are
// visited in the direction of the search, so the first sample that passes is the nearest:
// backward, leaf 2 is read from 767 down to 512.
template <class BlockTest, class SampleTest>
std::optional<std::uint64_t> RunSummary::findIn(std::size_t level, std::uint64_t index,
                                                bool forward, BlockTest& entry,
                                                SampleTest& sample) const {
    const std::uint64_t count = level == 0 ? kLeafSize : kFanout;
    const std::uint64_t base = index * count;
    for (std::uint64_t j = 0; j < count; ++j) {
        const std::uint64_t child = forward ? base + j : base + count - 1 - j;
        if (level == 0) {
            if (sample(child)) return child;
        } else if (entry(block(level - 1, child))) {
            // A summary may pass without a sample in it doing so, as when the change lies at the
            // oldest kept sample, whose predecessor is gone. The search then goes on.
            if (const auto found = findIn(level - 1, child, forward, entry, sample)) return found;
        }
    }
    return std::nullopt;
}

// The first sample of [lo, hi), or the last when searching backward, that passes `sample`. `entry`
// must pass each block that holds such a sample, since a block it turns down is skipped whole.
template <class BlockTest, class SampleTest>
std::optional<std::uint64_t> RunSummary::find(std::uint64_t lo, std::uint64_t hi, bool forward,
                                              BlockTest entry, SampleTest sample) const {
    if (forward) {
        for (std::uint64_t n = lo; n < hi;) {
            if (const auto level = blockAt(n, hi)) {
                const std::uint64_t size = levels_[*level].blockSize;
                if (entry(block(*level, n / size)))
                    if (const auto found = findIn(*level, n / size, true, entry, sample))
                        return found;
                n += size;
                continue;
            }
            if (sample(n)) return n;
            ++n;
        }
        return std::nullopt;
    }
    // n is one past the next sample to look at, so lo itself is still tried and n does not fall
    // below it.
    for (std::uint64_t n = hi; n > lo;) {
        // The largest block ending at n that lies within [lo, n).
        std::optional<std::size_t> best;
        for (std::size_t level = 0; level < levels_.size(); ++level) {
            const std::uint64_t size = levels_[level].blockSize;
            // The mirror of blockAt(), with the block ending at n. The test of n - lo comes before
            // n - size, which therefore cannot wrap below zero.
            if (n % size != 0 || n - lo < size || n > summarizedTo_ || n - size < firstTaken_)
                break;
            best = level;
        }
        if (best) {
            const std::uint64_t size = levels_[*best].blockSize;
            // With n at 512 and a size of 256 this is block 1, samples 256 to 511.
            const std::uint64_t index = n / size - 1;
            if (entry(block(*best, index)))
                if (const auto found = findIn(*best, index, false, entry, sample)) return found;
            n -= size;
            continue;
        }
        if (sample(n - 1)) return n - 1;
        --n;
    }
    return std::nullopt;
}

// The time of the nearest sample at which one of `inputs` changed within its sweep, or nothing.
std::optional<std::int64_t> RunSummary::nearestChangeNs(const TimedSamples& samples,
                                                        std::int64_t timeNs, bool forward,
                                                        std::uint8_t inputs) const {
    const std::uint64_t first = samples.firstNumber();
    const std::uint8_t mask = inputs & kLineLevelMask;
    auto changes = [&](std::uint64_t number) {
        const std::size_t i = static_cast<std::size_t>(number - first);
        // Without the sample before it, a change at the oldest kept one cannot be told.
        if (i == 0) return false;
        const TimedSample before = samples.at(i - 1);
        const TimedSample s = samples.at(i);
        return before.sweep == s.sweep &&
               (((before.status ^ s.status) | (before.unknown ^ s.unknown)) & mask) != 0;
    };
    auto blockChanges = [&](const Block& b) { return (b.changes & mask) != 0; };
    // A sample at timeNs itself is left out in both directions, so calling again with the time
    // found steps on to the next change.
    const std::uint64_t lo = forward ? first + firstAfter(samples, timeNs) : first;
    const std::uint64_t hi =
        forward ? first + samples.size() : first + firstAtOrAfter(samples, timeNs);
    const auto found = find(lo, hi, forward, blockChanges, changes);
    if (!found) return std::nullopt;
    return samples.at(static_cast<std::size_t>(*found - first)).timeNs;
}

// Searches like nearestChangeNs(), but for samples whose flags share a bit with `inputs`. A mark
// needs no neighbour to be judged, so the oldest kept sample can be found too.
std::optional<std::int64_t> RunSummary::nearestGlitchNs(const TimedSamples& samples,
                                                        std::int64_t timeNs, bool forward,
                                                        std::uint8_t inputs) const {
    const std::uint64_t first = samples.firstNumber();
    auto marked = [&](std::uint64_t number) {
        return (samples.at(static_cast<std::size_t>(number - first)).flags & inputs) != 0;
    };
    auto blockMarked = [&](const Block& b) { return (b.glitches & inputs) != 0; };
    const std::uint64_t lo = forward ? first + firstAfter(samples, timeNs) : first;
    const std::uint64_t hi =
        forward ? first + samples.size() : first + firstAtOrAfter(samples, timeNs);
    const auto found = find(lo, hi, forward, blockMarked, marked);
    if (!found) return std::nullopt;
    return samples.at(static_cast<std::size_t>(*found - first)).timeNs;
}

}  // namespace kv
