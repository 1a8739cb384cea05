#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kv {

// One kept sample as the viewer reads it: when the status register was read (monotonic ns),
// what it held, and which sweep took it.
struct TimedSample {
    std::int64_t timeNs = 0;
    std::uint8_t status = 0;
    std::uint32_t sweep = 0;
    std::uint8_t flags = 0;    // glitch marks, bit 0 for input 1 .. bit 3 for input 4
    std::uint8_t unknown = 0;  // status bits of the inputs whose level is not known
};

// The kept samples in time order, oldest first, as the viewer's arithmetic reads them. Older
// samples may have been dropped: index 0 is the oldest kept one, and firstNumber() tells how
// many were taken before it, so that a sample keeps its number while the oldest ones go.
class TimedSamples {
  public:
    virtual ~TimedSamples() = default;
    virtual std::size_t size() const = 0;
    virtual TimedSample at(std::size_t index) const = 0;
    virtual std::uint64_t firstNumber() const = 0;
    // How long the last sample of a sweep holds its level: the clock period the sweep asked for;
    // nothing for a sweep without a clock (the value changes of a file, whose last time stamp
    // is its end, or an edge capture, whose last sample is the moment it ended).
    virtual std::int64_t lastHoldNs(std::uint32_t sweep) const = 0;
    // True when the sweep started on a trigger edge (its first sample is the trigger sample).
    virtual bool sweepTriggered(std::uint32_t sweep) const = 0;
};

// Until when sample `index` shows its level: the next sample of its sweep, or lastHoldNs after
// it when it is its sweep's last.
std::int64_t holdEndNs(const TimedSamples& samples, std::size_t index);

// The first sample taken at or after timeNs (size() when there is none).
std::size_t firstAtOrAfter(const TimedSamples& samples, std::int64_t timeNs);

// The sample whose level shows at timeNs, or size() when no sample shows then (before the first,
// in a gap between sweeps, after the last one's hold).
std::size_t shownAt(const TimedSamples& samples, std::int64_t timeNs);

// The time of the nearest change of any input strictly after (forward) or before timeNs: a
// sample whose status differs from the one before it in its sweep. None when there is none.
std::optional<std::int64_t> nearestChangeNs(const TimedSamples& samples, std::int64_t timeNs,
                                            bool forward);

}  // namespace kv
