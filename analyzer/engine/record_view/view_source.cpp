/*
 * Answers queries from two summaries kept beside the samples, one for the columns and one for
 * measurements, changes and glitch marks. Each query brings its summary up to date before asking
 * it. The summaries are mutable, so these const calls can write to them.
 */
#include "analyzer/engine/record_view/view_source.h"

namespace kv {

void SummarizedSamples::columns(double startNs, double nsPerColumn,
                                std::vector<ColumnLevels>& out) const {
    levels_.update(*this);
    levels_.columns(*this, startNs, nsPerColumn, out);
}

InputMeasurements SummarizedSamples::measure(std::int64_t a, std::int64_t b) const {
    // columns() updates only levels_, so runs_ has to take in newly added samples here.
    runs_.update(*this);
    return runs_.measure(*this, a, b);
}

std::optional<std::int64_t> SummarizedSamples::nearestChangeNs(std::int64_t timeNs, bool forward,
                                                               std::uint8_t inputs) const {
    runs_.update(*this);
    return runs_.nearestChangeNs(*this, timeNs, forward, inputs);
}

std::optional<std::int64_t> SummarizedSamples::nearestGlitchNs(std::int64_t timeNs, bool forward,
                                                               std::uint8_t inputs) const {
    runs_.update(*this);
    return runs_.nearestGlitchNs(*this, timeNs, forward, inputs);
}

std::array<std::uint64_t, 4> SummarizedSamples::glitchCounts() const {
    runs_.update(*this);
    return runs_.glitchCounts(*this);
}

}  // namespace kv
