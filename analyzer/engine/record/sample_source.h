#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "analyzer/engine/record/capture_record.h"
#include "analyzer/engine/record/file_output.h"

namespace kv {

// The samples a dump or a table is written from: in order with their sweeps, walked as often as
// the writer needs and never held whole, so that a span of a record file on disk is written a
// chunk at a time. A capture record's kept samples are one (RecordSampleSource).
class SampleSource {
  public:
    // A sample with its number and its sweep's (see sweep()) as the files give them.
    using Visit =
        std::function<void(std::uint64_t seq, std::uint64_t sweep, const RecordSample& sample)>;

    virtual ~SampleSource() = default;
    virtual std::uint64_t size() const = 0;
    bool empty() const { return size() == 0; }
    virtual std::int64_t timeGrainNs() const = 0;
    virtual RecordSample first() const = 0;
    // Whether any sample carries a glitch mark.
    virtual bool anyGlitch() const = 0;
    virtual const Sweep& sweep(std::uint64_t n) const = 0;
    virtual const RecordBackend& backendOf(const Sweep& sweep) const = 0;
    // Calls visit for every sample, oldest first, reporting the share done every
    // kFileProgressEvery samples; false as soon as the writer is to stop.
    virtual bool forEach(const WriteControl& control, const Visit& visit) const = 0;
};

// A capture record's kept samples, numbered as the record numbers them.
class RecordSampleSource final : public SampleSource {
  public:
    explicit RecordSampleSource(const CaptureRecord& record) : record_(record) {}
    std::uint64_t size() const override { return record_.size(); }
    std::int64_t timeGrainNs() const override { return record_.timeGrainNs(); }
    RecordSample first() const override { return record_.at(record_.firstSample()); }
    bool anyGlitch() const override;
    const Sweep& sweep(std::uint64_t n) const override { return record_.sweep(n); }
    const RecordBackend& backendOf(const Sweep& sweep) const override {
        return record_.backendOf(sweep);
    }
    bool forEach(const WriteControl& control, const Visit& visit) const override;

  private:
    const CaptureRecord& record_;
};

// The kept samples of a capture record from sequence number `from` up to `to`, numbered from 0
// with their sweeps as a copy of the span would have them (a sweep the span cuts into starts at
// its first sample and is no longer a trigger's), as a record file's span is.
class RecordSpanSource final : public SampleSource {
  public:
    RecordSpanSource(const CaptureRecord& record, std::uint64_t from, std::uint64_t to);
    std::uint64_t size() const override { return to_ - from_; }
    std::int64_t timeGrainNs() const override { return record_.timeGrainNs(); }
    RecordSample first() const override { return record_.at(from_); }
    bool anyGlitch() const override;
    const Sweep& sweep(std::uint64_t n) const override { return sweeps_[n]; }
    const RecordBackend& backendOf(const Sweep& sweep) const override {
        return record_.backends()[sweep.backend];
    }
    bool forEach(const WriteControl& control, const Visit& visit) const override;

  private:
    const CaptureRecord& record_;
    std::uint64_t from_ = 0, to_ = 0;
    std::vector<Sweep> sweeps_;  // those with samples in the span, in order
};

// A sweep as a span starting at sample `from` holds it: one begun before the span starts at the
// span's first sample and is no longer a trigger's; its tick counts are the whole sweep's, so
// none are given.
Sweep sweepInSpan(Sweep sweep, std::uint64_t from);

// The sample numbers [first, end) of the samples taken from fromNs to toNs, both included,
// where `atOrAfter(t)` gives the first sample taken at or after t; empty when toNs < fromNs.
template <class AtOrAfter>
std::pair<std::uint64_t, std::uint64_t> spanOfTimes(std::int64_t fromNs, std::int64_t toNs,
                                                    AtOrAfter&& atOrAfter) {
    const std::uint64_t first = atOrAfter(fromNs);
    const std::uint64_t end =
        toNs < fromNs ? first : atOrAfter(toNs == INT64_MAX ? toNs : toNs + 1);
    return {first, std::max(first, end)};
}

// The sequence numbers [first, end) of a record's kept samples taken from fromNs to toNs.
std::pair<std::uint64_t, std::uint64_t> recordSpanOf(const CaptureRecord& record,
                                                     std::int64_t fromNs, std::int64_t toNs);

// An empty source has nothing to save: fails as requireSamples does.
void requireSamples(const SampleSource& source);

// The share [from, to] of a writer's progress given to one of its passes over the samples.
WriteControl passOf(const WriteControl& control, double from, double to);

}  // namespace kv
