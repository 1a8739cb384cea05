#include "analyzer/engine/record_view/record_samples.h"

namespace kv {

namespace {
// What a sample with no clock of its own is held for after it, when it is its sweep's last.
constexpr std::int64_t kDefaultHoldNs = 1'000'000;
}  // namespace

std::uint64_t RecordSamples::sweepNumber(std::uint32_t sweep) const {
    // The field keeps the low 32 bits; the kept sweeps span far fewer than 2^32 numbers.
    const std::uint64_t first = record_.firstSweep();
    std::uint64_t n = (first & ~std::uint64_t{0xFFFFFFFF}) | sweep;
    if (n < first) n += std::uint64_t{1} << 32;
    return n;
}

std::int64_t RecordSamples::sweepPeriodNs(std::uint32_t sweep) const {
    const std::uint64_t n = sweepNumber(sweep);
    if (n < record_.firstSweep() || n >= record_.endSweep()) return kDefaultHoldNs;
    const std::int32_t ms = record_.sweep(n).settings.clockPeriodMs;
    return ms > 0 ? std::int64_t{ms} * 1'000'000 : kDefaultHoldNs;
}

bool RecordSamples::sweepTriggered(std::uint32_t sweep) const {
    const std::uint64_t n = sweepNumber(sweep);
    if (n < record_.firstSweep() || n >= record_.endSweep()) return false;
    return record_.sweep(n).settings.triggered;
}

}  // namespace kv
