/*
 * Walks the samples a capture record has gained, appends them to the recorder and begins a sweep
 * there whenever the sweep number changes. Along the way it counts intervals into a histogram of
 * microseconds, with those of a second or more kept whole in a list, from which the mean and p99
 * are worked out on request.
 */
#include "analyzer/engine/stream/record_feed.h"

#include <algorithm>
#include <bit>

namespace kv::stream {

namespace {

constexpr std::size_t kHistogramUs = 1'000'000;

}  // namespace

RecordFeed::RecordFeed(StreamRecorder& recorder)
    : recorder_(recorder), histogram_(kHistogramUs, 0) {
    // Room for 65,536 intervals of at least a second, over 18 hours of them, before push_back has
    // to allocate.
    longer_.reserve(1 << 16);
}

void RecordFeed::interval(std::int64_t ns) {
    ++intervals_;
    intervalSum_ += static_cast<double>(ns);
    const std::int64_t us = std::max<std::int64_t>(0, ns / 1000);
    if (us < static_cast<std::int64_t>(kHistogramUs))
        ++histogram_[static_cast<std::size_t>(us)];
    else
        longer_.push_back(ns);
}

void RecordFeed::take(const CaptureRecord& record) {
    // Samples the ring dropped before they were taken are lost; the caller calls often enough.
    next_ = std::max(next_, record.firstSample());
    for (; next_ < record.endSample(); ++next_) {
        const RecordSample& s = record.at(next_);
        if (lastNs_ && s.timeNs < *lastNs_) continue;
        const std::uint64_t n = record.sweepNumber(s);
        const Sweep& sweep = record.sweep(n);
        if (n != sweep_) {
            if (last_ && !sweep.settings.triggered) interval(s.timeNs - last_->timeNs);
            // A sweep's counts are running totals, so the old sweep's last ones are banked before
            // the new sweep's replace them: 5 late ticks, then 2 in the next sweep, give 7.
            doneLate_ += late_;
            doneMerged_ += merged_;
            sweep_ = n;
            recorder_.beginSweep(sweep.settings, record.backendOf(sweep));
        } else if (last_) {
            interval(s.timeNs - last_->timeNs);
        }
        late_ = sweep.lateTicks;
        merged_ = sweep.mergedTicks;
        recorder_.append({s.timeNs, s.status, s.flags, s.unknown, sweep.lateTicks,
                          sweep.mergedTicks, sweep.unpacedTicks});
        ++samples_;
        glitches_ += static_cast<std::uint64_t>(std::popcount(s.flags));
        last_ = s;
        lastNs_ = s.timeNs;
    }
}

void RecordFeed::restartAt(std::uint64_t next) {
    next_ = next;
    // An empty sweep_ differs from any number, so the next sample taken begins a sweep even if its
    // number is the same.
    sweep_.reset();
    last_.reset();
}

void RecordFeed::amendNewest(const CaptureRecord& record) {
    // Nothing to amend before the first sample, or once the ring no longer holds the sweep.
    if (!sweep_ || *sweep_ < record.firstSweep() || *sweep_ >= record.endSweep()) return;
    const Sweep& sweep = record.sweep(*sweep_);
    recorder_.amendSweep(sweep.settings, record.backendOf(sweep));
}

double RecordFeed::meanIntervalNs() const {
    return intervals_ ? intervalSum_ / static_cast<double>(intervals_) : 0;
}

std::optional<std::int64_t> RecordFeed::p99IntervalNs() const {
    if (intervals_ == 0) return std::nullopt;
    // Rounds 99% of the count up: 250 intervals give rank 248, and a single one gives rank 1.
    const std::uint64_t rank = (intervals_ * 99 + 99) / 100;
    std::uint64_t seen = 0;
    for (std::size_t us = 0; us < histogram_.size(); ++us) {
        seen += histogram_[us];
        if (seen >= rank) return static_cast<std::int64_t>(us) * 1000;
    }
    std::vector<std::int64_t> rest = longer_;
    std::sort(rest.begin(), rest.end());
    // The rank goes on past the histogram: with 98 of 100 intervals counted there, rank 99 is
    // index 0, the shortest of the long ones.
    return rest[static_cast<std::size_t>(rank - seen - 1)];
}

}  // namespace kv::stream
