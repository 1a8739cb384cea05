#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analyzer/engine/record_view/level_summary.h"
#include "analyzer/engine/record_view/measurements.h"
#include "analyzer/engine/record_view/run_summary.h"
#include "analyzer/engine/record_view/timed_samples.h"

namespace kv {

// A record as the viewer draws and measures it: its samples, and what it answers from a
// summary rather than from a walk over them, so that the picture, the cursor measurements and
// the jumps cost the same at any length. The in-memory record is one; a record read from a file
// in parts may be another.
class ViewSource : public TimedSamples {
  public:
    // One entry per column: column c covers [startNs + c·nsPerColumn, startNs + (c+1)·nsPerColumn).
    virtual void columns(double startNs, double nsPerColumn,
                         std::vector<ColumnLevels>& out) const = 0;
    // What measureBetween gives between a and b.
    virtual InputMeasurements measure(std::int64_t a, std::int64_t b) const = 0;
    // The nearest change (as nearestChangeNs tells one) of the inputs in `inputs` (status bits)
    // strictly after (forward) or before timeNs.
    virtual std::optional<std::int64_t> nearestChangeNs(std::int64_t timeNs, bool forward,
                                                        std::uint8_t inputs) const = 0;
    // The nearest sample strictly after or before timeNs with a glitch mark of the inputs in
    // `inputs` (bit 0 for input 1 .. bit 3 for input 4).
    virtual std::optional<std::int64_t> nearestGlitchNs(std::int64_t timeNs, bool forward,
                                                        std::uint8_t inputs) const = 0;
    // The glitch marks of each input (input 1 first) over the whole record.
    virtual std::array<std::uint64_t, 4> glitchCounts() const = 0;

    // The first sample at or after timeNs, and the one shown at it, as firstAtOrAfter and
    // shownAt give them; a source that finds them without a search over every sample says so.
    virtual std::size_t indexAtOrAfter(std::int64_t timeNs) const {
        return firstAtOrAfter(*this, timeNs);
    }
    virtual std::size_t indexShownAt(std::int64_t timeNs) const { return shownAt(*this, timeNs); }

    // Reads the same samples afresh with a reader of their own, for a job on another thread
    // (a record file opened again); empty when they live in memory and are read where they
    // are. What it gives lives as long as its last holder.
    using Opener = std::function<std::shared_ptr<const ViewSource>()>;
    virtual Opener opener() const { return {}; }
    // The file the samples are read from, for a job's messages; empty for samples in memory.
    virtual std::string filePath() const { return {}; }
};

// Samples in memory with their summaries beside them, brought up to date as they grow.
class SummarizedSamples : public ViewSource {
  public:
    void columns(double startNs, double nsPerColumn, std::vector<ColumnLevels>& out) const override;
    InputMeasurements measure(std::int64_t a, std::int64_t b) const override;
    std::optional<std::int64_t> nearestChangeNs(std::int64_t timeNs, bool forward,
                                                std::uint8_t inputs) const override;
    std::optional<std::int64_t> nearestGlitchNs(std::int64_t timeNs, bool forward,
                                                std::uint8_t inputs) const override;
    std::array<std::uint64_t, 4> glitchCounts() const override;

  private:
    mutable LevelSummary levels_;
    mutable RunSummary runs_;
};

}  // namespace kv
