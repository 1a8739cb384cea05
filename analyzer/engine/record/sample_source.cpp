/*
 * Walks the kept samples of a capture record, either all of them under the record's own numbers or
 * a span renumbered from 0. The span's sweep list is built once in the constructor, and its walk
 * counts sweeps by the same rule, so the numbers it hands out index that list. Both sources refer
 * to the record without owning it, so it must outlive them.
 */
#include "analyzer/engine/record/sample_source.h"

#include <algorithm>
#include <optional>

namespace kv {

bool RecordSampleSource::anyGlitch() const {
    for (const auto& span : record_.spans())
        for (const RecordSample& s : span)
            if ((s.flags & kAllGlitchMarks) != 0) return true;
    return false;
}

bool RecordSampleSource::forEach(const WriteControl& control, const Visit& visit) const {
    return forEachKeptSample(record_, control, [&](std::uint64_t seq, const RecordSample& s) {
        visit(seq, record_.sweepNumber(s), s);
    });
}

// from_ is set first and is the lower bound for to_, so a reversed request gives an empty span:
// with samples 100 to 200 kept, 150..120 becomes 150..150.
RecordSpanSource::RecordSpanSource(const CaptureRecord& record, std::uint64_t from,
                                   std::uint64_t to)
    : record_(record),
      from_(std::clamp(from, record.firstSample(), record.endSample())),
      to_(std::clamp(to, from_, record.endSample())) {
    std::optional<std::uint64_t> last;
    for (std::uint64_t seq = from_; seq < to_; ++seq) {
        const std::uint64_t n = record_.sweepNumber(record_.at(seq));
        // An unset `last` equals no number, so sweep 0 is listed too.
        if (n == last) continue;
        last = n;
        sweeps_.push_back(sweepInSpan(record_.sweep(n), from_));
    }
}

Sweep sweepInSpan(Sweep sweep, std::uint64_t from) {
    // Must be tested before firstSample is overwritten below.
    if (sweep.firstSample < from) sweep.settings.triggered = false;
    // Taking the larger first keeps the unsigned subtraction from wrapping: with from 100, a start
    // of 80 becomes 0 and 130 becomes 30.
    sweep.firstSample = std::max(sweep.firstSample, from) - from;
    sweep.lateTicks = sweep.mergedTicks = sweep.unpacedTicks = 0;
    return sweep;
}

bool RecordSpanSource::anyGlitch() const {
    for (std::uint64_t seq = from_; seq < to_; ++seq)
        if ((record_.at(seq).flags & kAllGlitchMarks) != 0) return true;
    return false;
}

bool RecordSpanSource::forEach(const WriteControl& control, const Visit& visit) const {
    const double total = static_cast<double>(size());
    std::optional<std::uint64_t> recordSweep;
    std::uint64_t sweep = 0;
    for (std::uint64_t seq = from_; seq < to_; ++seq) {
        if ((seq - from_) % kFileProgressEvery == 0 &&
            !control.report(static_cast<double>(seq - from_) / total))
            return false;
        const RecordSample& s = record_.at(seq);
        const std::uint64_t n = record_.sweepNumber(s);
        // Record sweeps 7, 7, 9 are handed out as 0, 0, 1, matching their places in sweeps_.
        if (recordSweep && n != *recordSweep) ++sweep;
        recordSweep = n;
        visit(seq - from_, sweep, s);
    }
    return true;
}

std::pair<std::uint64_t, std::uint64_t> recordSpanOf(const CaptureRecord& record,
                                                     std::int64_t fromNs, std::int64_t toNs) {
    // The first kept sample at or after a time: the kept samples' times never go back.
    return spanOfTimes(fromNs, toNs, [&record](std::int64_t t) {
        // Binary search over [lo, hi); a time after the last sample gives endSample(). For times
        // 10, 20, 20, 30 and the span 20..20, the searches for 20 and 21 give offsets 1 and 3, so
        // both samples at 20 are included.
        std::uint64_t lo = record.firstSample(), hi = record.endSample();
        while (lo < hi) {
            const std::uint64_t mid = lo + (hi - lo) / 2;
            if (record.at(mid).timeNs < t)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    });
}

void requireSamples(const SampleSource& source) {
    if (source.empty()) failNothingToSave();
}

WriteControl passOf(const WriteControl& control, double from, double to) {
    WriteControl pass;
    pass.cancel = control.cancel;
    if (control.progress)
        pass.progress = [&control, from, to](double done) {
            control.progress(from + (to - from) * done);
        };
    return pass;
}

}  // namespace kv
