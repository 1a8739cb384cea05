#pragma once

#include "analyzer/engine/record/capture_record.h"
#include "analyzer/engine/record_view/view_source.h"

namespace kv {

// A capture record's kept samples as the viewer's arithmetic reads them.
class RecordSamples final : public SummarizedSamples {
  public:
    explicit RecordSamples(const CaptureRecord& record) : record_(record) {}

    std::size_t size() const override { return record_.size(); }
    TimedSample at(std::size_t index) const override {
        const RecordSample& s = record_.at(record_.firstSample() + index);
        return {s.timeNs, s.status, s.sweep, s.flags, s.unknown};
    }
    std::uint64_t firstNumber() const override { return record_.firstSample(); }
    std::int64_t lastHoldNs(std::uint32_t sweep) const override;
    bool sweepTriggered(std::uint32_t sweep) const override;

    // The record's sweep number of a sample's 32-bit sweep field.
    std::uint64_t sweepNumber(std::uint32_t sweep) const;
    const CaptureRecord& record() const { return record_; }

  private:
    const CaptureRecord& record_;
};

}  // namespace kv
