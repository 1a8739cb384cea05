#include "analyzer/engine/record_view/level_summary.h"

#include <algorithm>
#include <cmath>

#include "analyzer/engine/record_view/time_arithmetic.h"

namespace kv {

namespace {

constexpr std::uint64_t kFanout = 16;
constexpr std::uint64_t kMinCapacity = 1 << 20;

// The first index from `lo` on whose sample is not before timeNs, searched from `guess` by
// doubling steps (in the direction the guess is off), then halving.
std::size_t firstAtOrAfterNear(const TimedSamples& samples, std::int64_t timeNs, std::size_t lo,
                               std::size_t guess) {
    const std::size_t n = samples.size();
    auto before = [&](std::size_t i) { return samples.at(i).timeNs < timeNs; };
    guess = std::clamp(guess, lo, n);
    std::size_t low = lo;  // before(i) for all i < low
    std::size_t high = n;  // !before(i) for all i >= high
    if (guess < n && before(guess)) {
        low = guess + 1;
        for (std::size_t step = 1; low < n; step *= 2) {
            const std::size_t probe = std::min(n - 1, guess + step);
            if (!before(probe)) {
                high = probe;
                break;
            }
            low = probe + 1;
        }
    } else {
        high = guess;
        for (std::size_t step = 1; high > lo; step *= 2) {
            const std::size_t probe = guess >= lo + step ? guess - step : lo;
            if (before(probe)) {
                low = probe + 1;
                break;
            }
            high = probe;
        }
    }
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (before(mid))
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

}  // namespace

void LevelSummary::reset() {
    levels_.clear();
    capacity_ = 0;
    summarizedTo_ = 0;
}

void LevelSummary::build(std::uint64_t capacity) {
    levels_.clear();
    capacity_ = capacity;
    for (std::uint64_t block = kFanout; block <= capacity; block *= kFanout) {
        Level level;
        level.blockSize = block;
        // Enough slots that every block of the kept samples has its own, with one to spare at
        // each end for the blocks being filled.
        level.spans.resize(static_cast<std::size_t>(capacity / block + 2));
        levels_.push_back(std::move(level));
    }
}

void LevelSummary::take(std::size_t level, std::uint64_t number, const LevelSpan& span) {
    if (level >= levels_.size()) return;
    Level& l = levels_[level];
    l.building.add(span);
    // `number` is the last sample of the span taken in; a block is complete at its last sample.
    if ((number + 1) % l.blockSize != 0) return;
    const std::uint64_t block = number / l.blockSize;
    l.spans[static_cast<std::size_t>(block % l.spans.size())] = l.building;
    const LevelSpan done = l.building;
    l.building = LevelSpan{};
    take(level + 1, number, done);
}

void LevelSummary::update(const TimedSamples& samples) {
    const std::uint64_t first = samples.firstNumber();
    const std::uint64_t end = first + samples.size();
    if (end < summarizedTo_ || samples.size() > capacity_) {
        // Replaced, or grown past what the pyramid was made for.
        build(std::max<std::uint64_t>(kMinCapacity, samples.size() * 2));
        summarizedTo_ = first;
    }
    if (summarizedTo_ < first) {
        // Dropped before they were taken in: start afresh at the oldest kept sample. The blocks
        // it starts in part way hold only some of their samples, but no query ever uses a block
        // that is not wholly among the kept samples.
        for (Level& l : levels_) l.building = LevelSpan{};
        summarizedTo_ = first;
    }
    for (std::uint64_t n = summarizedTo_; n < end; ++n) {
        LevelSpan one;
        const TimedSample sample = samples.at(static_cast<std::size_t>(n - first));
        one.add(sample.status, sample.unknown);
        take(0, n, one);
    }
    summarizedTo_ = end;
}

void LevelSummary::combine(const TimedSamples& samples, std::size_t level, std::uint64_t lo,
                           std::uint64_t hi, LevelSpan& into) const {
    // [lo, hi) in units of this level's entries: samples for level 0, blocks of levels_[level-1]
    // above it.
    auto addEntry = [&](std::uint64_t i) {
        if (level == 0) {
            const TimedSample sample =
                samples.at(static_cast<std::size_t>(i - samples.firstNumber()));
            into.add(sample.status, sample.unknown);
        } else {
            const Level& below = levels_[level - 1];
            into.add(below.spans[static_cast<std::size_t>(i % below.spans.size())]);
        }
    };
    if (level >= levels_.size() || hi - lo < 2 * kFanout) {
        for (std::uint64_t i = lo; i < hi; ++i) addEntry(i);
        return;
    }
    const std::uint64_t upLo = (lo + kFanout - 1) / kFanout;
    const std::uint64_t upHi = hi / kFanout;
    for (std::uint64_t i = lo; i < upLo * kFanout; ++i) addEntry(i);
    for (std::uint64_t i = upHi * kFanout; i < hi; ++i) addEntry(i);
    combine(samples, level + 1, upLo, upHi, into);
}

LevelSpan LevelSummary::over(const TimedSamples& samples, std::size_t from, std::size_t to) const {
    LevelSpan span;
    if (from >= to) return span;
    const std::uint64_t first = samples.firstNumber();
    combine(samples, 0, first + from, first + to, span);
    return span;
}

void LevelSummary::columns(const TimedSamples& samples, double startNs, double nsPerColumn,
                           std::vector<ColumnLevels>& out) const {
    const std::size_t n = samples.size();
    auto columnStart = [&](std::size_t c) {
        return viewTimeNs(std::floor(startNs + nsPerColumn * static_cast<double>(c)));
    };
    std::size_t next = firstAtOrAfter(samples, columnStart(0));
    std::size_t guess = 0;
    for (std::size_t c = 0; c < out.size(); ++c) {
        ColumnLevels& column = out[c];
        column = ColumnLevels{};
        const std::int64_t a = columnStart(c);
        const std::int64_t b = columnStart(c + 1);
        // The sample showing at the column's left edge, when one does and it came before it.
        std::size_t from = next;
        if (next > 0 && (next >= n || samples.at(next).timeNs > a) &&
            holdEndNs(samples, next - 1) > a)
            from = next - 1;
        // Columns are of equal length, so the previous one's count of samples is a good guess
        // at this one's: the search stays among a few samples next to each other.
        const std::size_t end = firstAtOrAfterNear(samples, b, next, next + guess);
        guess = end - next;
        if (from < end) {
            column.shown = true;
            column.levels = over(samples, from, end);
            if (next < end) {
                const std::uint32_t last = samples.at(end - 1).sweep;
                const bool started =
                    next > 0 ? samples.at(next - 1).sweep != last : samples.firstNumber() == 0;
                if (started) {
                    column.sweepStart = true;
                    column.trigger = samples.sweepTriggered(last);
                }
            }
        }
        next = end;
    }
}

}  // namespace kv
