/*
 * Finds a sample's sweep in the record from its shortened number and reads the hold time and
 * trigger flag from that sweep's settings.
 */
#include "analyzer/engine/record_view/record_samples.h"
#include "core/clock.h"

namespace kv {

std::uint64_t RecordSamples::sweepNumber(std::uint32_t sweep) const {
    // The field keeps the low 32 bits; the kept sweeps span far fewer than 2^32 numbers.
    const std::uint64_t first = record_.firstSweep();
    std::uint64_t n = (first & ~std::uint64_t{0xFFFFFFFF}) | sweep;
    // With first at 0x1FFFFFFFE and a field of 1, the joined number 0x100000001 is below first, so
    // it becomes 0x200000001.
    if (n < first) n += std::uint64_t{1} << 32;
    return n;
}

std::int64_t RecordSamples::lastHoldNs(std::uint32_t sweep) const {
    const std::uint64_t n = sweepNumber(sweep);
    // A sweep outside the kept ones has no hold.
    if (n < record_.firstSweep() || n >= record_.endSweep()) return 0;
    const SweepSettings& s = record_.sweep(n).settings;
    if (s.kind == SweepKind::Edges || s.clockPeriodMs <= 0) return 0;
    return std::int64_t{s.clockPeriodMs} * kNsPerMs;
}

bool RecordSamples::sweepTriggered(std::uint32_t sweep) const {
    const std::uint64_t n = sweepNumber(sweep);
    if (n < record_.firstSweep() || n >= record_.endSweep()) return false;
    return record_.sweep(n).settings.triggered;
}

}  // namespace kv
