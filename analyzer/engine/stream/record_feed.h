#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "analyzer/engine/record/capture_record.h"
#include "analyzer/engine/stream/stream_recorder.h"

namespace kv::stream {

// Hands the samples a capture record gains to a record file's writer, on the thread that
// samples, and keeps the figures of the whole capture that the record's ring forgets: the
// samples, glitch marks, late ticks and the intervals' mean and p99 (to the microsecond).
// Nothing it does per sample allocates or waits; its tables are made with it.
class RecordFeed {
  public:
    explicit RecordFeed(StreamRecorder& recorder);

    // Takes what `record` gained since the last call: call it at least once per ring's worth.
    void take(const CaptureRecord& record);
    // The newest sweep's settings as the record has them now.
    void amendNewest(const CaptureRecord& record);
    // Goes on from the record's sample number `next` (of this or another record) as after a
    // gap: its first sample begins a sweep of the file, and no interval spans the gap. Samples
    // earlier than the last one taken are left out: the file's times never go back. (A sweep
    // taken up again after the gap counts its late and merged ticks again in the figures.)
    void restartAt(std::uint64_t next);

    std::uint64_t samples() const { return samples_; }
    std::uint64_t glitches() const { return glitches_; }
    std::uint64_t lateTicks() const { return doneLate_ + late_; }
    std::uint64_t mergedTicks() const { return doneMerged_ + merged_; }
    std::uint64_t intervals() const { return intervals_; }
    double meanIntervalNs() const;
    // Nearest rank, as the record's own timing figures give it; none without intervals.
    std::optional<std::int64_t> p99IntervalNs() const;

  private:
    void interval(std::int64_t ns);

    StreamRecorder& recorder_;
    std::uint64_t next_ = 0;  // the record's sequence number of the next sample to take
    std::optional<std::uint64_t> sweep_;
    std::optional<RecordSample> last_;
    std::optional<std::int64_t> lastNs_;  // of the last sample taken, kept across a restart
    std::uint64_t samples_ = 0, glitches_ = 0;
    std::uint64_t late_ = 0, merged_ = 0, doneLate_ = 0, doneMerged_ = 0;
    std::uint64_t intervals_ = 0;
    double intervalSum_ = 0;
    std::vector<std::uint32_t> histogram_;  // intervals in whole microseconds, below a second
    std::vector<std::int64_t> longer_;      // and the longer ones
};

}  // namespace kv::stream
