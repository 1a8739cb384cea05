#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"

namespace kv {

// A stretch of the transmit line at one level, [startNs, endNs). Mark (true) is the idle level,
// space (false) the start bit's level.
struct LineRun {
    std::int64_t startNs = 0;
    std::int64_t endNs = 0;
    bool mark = true;
};

// A change of level: the line holds `mark` from timeNs on.
struct LineEdge {
    std::int64_t timeNs = 0;
    bool mark = true;
};

struct SpacePulse {
    std::int64_t startNs = 0;
    std::int64_t endNs = 0;
    std::int64_t widthNs() const { return endNs - startNs; }
};

// Start-to-start distances of consecutive pulses: the periods of a pulse train.
std::vector<std::int64_t> pulsePeriodsNs(const std::vector<SpacePulse>& pulses);

// The transmit line of one simulated UART as a bit-level timeline. Each byte goes out as a frame
// of the UART's line control layout: a start bit (space), 5..8 data bits least significant
// first, the parity bit if enabled, then 1, 1.5 or 2 stop bits (mark). A bit lasts
// divisor / uart::kBaseBitRate s; a divisor of 0 sends as 65536, as on a 16550. Times are on the
// monotonic clock in nanoseconds and must not go backwards from one call that changes the line to
// the next.
class SimTransmitter {
  public:
    // Bytes handed over at atNs start at max(atNs, the end of what is queued) and follow each
    // other without a gap. The format given is the one in force from atNs on, so frames that
    // are still waiting at atNs are re-timed with it. Returns the time the last bit leaves.
    std::int64_t send(std::int64_t atNs, std::string_view bytes, std::uint32_t divisor,
                      std::uint8_t lineControl);
    // The UART is reprogrammed at atNs: frames not yet started go out in the new format.
    void setFormat(std::int64_t atNs, std::uint32_t divisor, std::uint8_t lineControl);
    // Discards every bit not yet sent at atNs, the one in progress included; the line idles
    // from atNs on.
    void flush(std::int64_t atNs);

    // The time the last queued bit leaves (or the last flush cut the line); 0 before any byte.
    std::int64_t lastBitEndNs() const;
    // The time the last queued frame starts, when its byte leaves the holding register for the
    // shift register; 0 before any byte.
    std::int64_t lastFrameStartNs() const;
    bool busyAt(std::int64_t t) const { return t < lastBitEndNs(); }

    bool levelAt(std::int64_t t) const;                                   // true = mark
    std::vector<LineRun> runs(std::int64_t t0, std::int64_t t1) const;    // clipped to [t0, t1)
    std::vector<LineEdge> edges(std::int64_t t0, std::int64_t t1) const;  // inside (t0, t1)
    std::vector<SpacePulse> spacePulses(std::int64_t t0, std::int64_t t1) const;  // clipped
    std::size_t countSpacePulses(std::int64_t t0, std::int64_t t1) const;
    // The levels at the middles of `count` bits of a divisor, the first starting at
    // firstBitStartNs: "0" for space, "1" for mark, e.g. "0101010101" for 0x55 in 8N1.
    std::string sampleBits(std::int64_t firstBitStartNs, std::uint32_t divisor, int count) const;

  private:
    struct Frame {
        std::int64_t startHalf;  // from the anchor of its burst
        std::uint8_t byte;
        std::uint8_t lineControl;
    };
    // Frames sent back to back at one divisor from one anchor time, so that long runs keep
    // exact bit timing with no rounding creeping in.
    struct Burst {
        std::int64_t anchorNs;
        std::uint32_t divisor;
        std::vector<Frame> frames;
        std::int64_t totalHalf = 0;
        std::int64_t cutNs;  // flushed here; INT64_MAX when not
        std::int64_t endNs() const;
        std::int64_t halfStartNs(std::int64_t half) const;
    };

    void appendFrame(std::int64_t atNs, std::uint8_t byte, std::uint32_t divisor,
                     std::uint8_t lineControl);
    void forgetOldFrames();
    void forEachRun(std::int64_t t0, std::int64_t t1, std::vector<LineRun>& out) const;

    std::deque<Burst> bursts_;
    std::size_t frameCount_ = 0;
    // How many frames are kept for the queries, and for how long after they were sent; older
    // ones are forgotten (the line then reads idle there). At most a minute of output: at a
    // slow bit rate a count alone would keep hours of it, memory growing all the while.
    static constexpr std::size_t kHistoryLimit = std::size_t{1} << 20;
    static constexpr std::int64_t kHistoryNs = 60 * kNsPerS;
};

// The transmit lines of the simulated UARTs, one per I/O base, with the exclusive claim an
// open port holds on its line.
class SimTransmitLines {
  public:
    SimTransmitter& line(std::uint16_t base) { return lines_[base]; }
    const SimTransmitter* find(std::uint16_t base) const;

    bool acquire(std::uint16_t base) { return claimed_.insert(base).second; }
    void release(std::uint16_t base) { claimed_.erase(base); }
    bool claimed(std::uint16_t base) const { return claimed_.count(base) != 0; }

  private:
    std::map<std::uint16_t, SimTransmitter> lines_;
    std::set<std::uint16_t> claimed_;
};

}  // namespace kv
