/*
 * Keeps what a simulated UART has sent as a timeline of bursts, each a row of back-to-back frames
 * at one divisor, and answers questions about the line's level from it. send() and setFormat() add
 * or re-time frames and flush() cuts the line short; no levels are stored, so the level queries
 * rebuild the bits of their window through forEachRun(). Positions inside a burst count in half
 * bits from its anchor, which keeps 1.5 stop bits a whole number. Bursts stand in time order and
 * each holds at least one frame.
 */
#include "core/backends/sim_transmitter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "core/uart_frame.h"

namespace kv {

namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
// Long back-to-back runs are split so that time arithmetic on half-bit counts stays far from
// overflow; the split point keeps the timing to within a nanosecond.
constexpr std::size_t kMaxBurstFrames = 65536;

struct FrameBit {
    bool mark;
    int halves;
};

struct FrameShape {
    std::array<FrameBit, 12> bits{};
    int count = 0;
};

// The parity bit that makes the count of ones even (even parity) or odd, or the fixed one.
bool parityBit(uart::Parity parity, unsigned data) {
    const bool oddOnes = (std::popcount(data) & 1) != 0;
    switch (parity) {
        case uart::Parity::Even:
            return oddOnes;
        case uart::Parity::Odd:
            return !oddOnes;
        case uart::Parity::Mark:
            return true;
        // What is left is the fixed space bit, since frameShape() does not ask for a parity of
        // None.
        default:
            return false;
    }
}

// For 0x55 in 8N1 this gives the start bit, the data from the lowest bit up and the stop bit:
// 0101010101 over 20 half bits.
FrameShape frameShape(std::uint8_t byte, std::uint8_t lineControl) {
    FrameShape shape;
    auto add = [&shape](bool mark, int halves) { shape.bits[shape.count++] = {mark, halves}; };
    const uart::LineFrame frame = uart::decodeLineControl(lineControl);
    // Parity is counted over the bits that are sent: with 5 data bits, 0xFF becomes 0x1F, five
    // ones.
    const unsigned data = byte & ((1u << frame.dataBits) - 1);
    add(false, 2);
    for (int i = 0; i < frame.dataBits; ++i) add(((data >> i) & 1u) != 0, 2);
    if (frame.parity != uart::Parity::None) add(parityBit(frame.parity, data), 2);
    add(true, frame.stopHalfBits);
    return shape;
}

// Must equal the sum of the halves in frameShape() for the same line control, as it places the
// next frame.
int frameHalfBits(std::uint8_t lineControl) {
    return uart::decodeLineControl(lineControl).halfBits();
}

}  // namespace

std::vector<std::int64_t> pulsePeriodsNs(const std::vector<SpacePulse>& pulses) {
    std::vector<std::int64_t> periods;
    for (std::size_t i = 1; i < pulses.size(); ++i) {
        periods.push_back(pulses[i].startNs - pulses[i - 1].startNs);
    }
    return periods;
}

std::int64_t SimTransmitter::Burst::endNs() const {
    return std::min(cutNs, halfStartNs(totalHalf));
}

std::int64_t SimTransmitter::Burst::halfStartNs(std::int64_t half) const {
    return anchorNs + uart::halfBitsNs(half, divisor);
}

std::int64_t SimTransmitter::send(std::int64_t atNs, std::string_view bytes, std::uint32_t divisor,
                                  std::uint8_t lineControl) {
    // Re-timing the waiting frames first lets the new bytes join their burst, which has a single
    // divisor.
    setFormat(atNs, divisor, lineControl);
    for (char c : bytes) appendFrame(atNs, static_cast<std::uint8_t>(c), divisor, lineControl);
    forgetOldFrames();
    return lastBitEndNs();
}

void SimTransmitter::appendFrame(std::int64_t atNs, std::uint8_t byte, std::uint32_t divisor,
                                 std::uint8_t lineControl) {
    const int halves = frameHalfBits(lineControl);
    std::int64_t anchor = atNs;
    if (!bursts_.empty()) {
        Burst& last = bursts_.back();
        const std::int64_t end = last.endNs();
        if (end > atNs) {
            // Only a burst still going on, uncut, not full and of the same divisor is extended;
            // three 8N1 frames then start at half bits 0, 20 and 40. A different line control is
            // no obstacle, as each frame carries its own.
            if (last.cutNs == kNever && last.divisor == divisor &&
                last.frames.size() < kMaxBurstFrames) {
                last.frames.push_back({last.totalHalf, byte, lineControl});
                last.totalHalf += halves;
                ++frameCount_;
                return;
            }
            // The line is busy but its burst cannot grow, so a new one begins where it ends,
            // without a gap.
            anchor = end;
        }
    }
    bursts_.push_back({anchor, divisor, {{0, byte, lineControl}}, halves, kNever});
    ++frameCount_;
}

void SimTransmitter::setFormat(std::int64_t atNs, std::uint32_t divisor, std::uint8_t lineControl) {
    // The frames still waiting at atNs are a suffix of the timeline: find where it begins.
    std::size_t firstBurst = bursts_.size();
    std::size_t firstFrame = 0;
    for (std::size_t bi = bursts_.size(); bi > 0; --bi) {
        const Burst& b = bursts_[bi - 1];
        // Frames that start before atNs have begun; one that starts exactly then still counts as
        // waiting.
        const auto it = std::partition_point(b.frames.begin(), b.frames.end(), [&](const Frame& f) {
            return b.halfStartNs(f.startHalf) < atNs;
        });
        if (it == b.frames.end()) break;
        firstBurst = bi - 1;
        firstFrame = static_cast<std::size_t>(it - b.frames.begin());
        if (firstFrame > 0) break;
    }
    if (firstBurst == bursts_.size()) return;

    std::vector<std::uint8_t> waiting;
    bool differs = false;
    for (std::size_t bi = firstBurst; bi < bursts_.size(); ++bi) {
        const Burst& b = bursts_[bi];
        for (std::size_t fi = (bi == firstBurst ? firstFrame : 0); fi < b.frames.size(); ++fi) {
            waiting.push_back(b.frames[fi].byte);
            differs = differs || b.divisor != divisor || b.frames[fi].lineControl != lineControl;
        }
    }
    if (!differs) return;

    frameCount_ -= waiting.size();
    while (bursts_.size() > firstBurst + 1) bursts_.pop_back();
    Burst& first = bursts_.back();
    if (firstFrame == 0) {
        bursts_.pop_back();
    } else {
        // Read before the resize drops that frame; its start is the end of the last one kept.
        first.totalHalf = first.frames[firstFrame].startHalf;
        first.frames.resize(firstFrame);
    }
    // With three 8N1 frames at divisor 1, about 86.8 µs each, and divisor 2 loaded at 100 µs, the
    // first two keep their timing and the third still starts at about 173.6 µs but lasts twice as
    // long.
    for (std::uint8_t byte : waiting) appendFrame(atNs, byte, divisor, lineControl);
}

void SimTransmitter::flush(std::int64_t atNs) {
    while (!bursts_.empty()) {
        Burst& b = bursts_.back();
        if (b.anchorNs >= atNs) {
            frameCount_ -= b.frames.size();
            bursts_.pop_back();
            continue;
        }
        if (b.endNs() > atNs) {
            const auto it = std::partition_point(
                b.frames.begin(), b.frames.end(),
                [&](const Frame& f) { return b.halfStartNs(f.startHalf) < atNs; });
            frameCount_ -= static_cast<std::size_t>(b.frames.end() - it);
            b.frames.erase(it, b.frames.end());
            // At least one frame is left, because the burst's anchor, where its first frame
            // starts, lies before atNs.
            const Frame& inProgress = b.frames.back();
            b.totalHalf = inProgress.startHalf + frameHalfBits(inProgress.lineControl);
            // The cut ends the burst even in mid-bit and keeps appendFrame() from extending it.
            b.cutNs = atNs;
        }
        break;
    }
}

std::int64_t SimTransmitter::lastBitEndNs() const {
    return bursts_.empty() ? 0 : bursts_.back().endNs();
}

std::int64_t SimTransmitter::lastFrameStartNs() const {
    if (bursts_.empty()) return 0;
    const Burst& b = bursts_.back();
    return std::min(b.cutNs, b.halfStartNs(b.frames.back().startHalf));
}

void SimTransmitter::forgetOldFrames() {
    const std::int64_t newest = bursts_.empty() ? 0 : bursts_.back().anchorNs;
    // The last burst is kept whatever its size, as lastBitEndNs() and lastFrameStartNs() read it.
    while (bursts_.size() > 1 &&
           (frameCount_ > kHistoryLimit || bursts_.front().endNs() < newest - kHistoryNs)) {
        frameCount_ -= bursts_.front().frames.size();
        bursts_.pop_front();
    }
}

void SimTransmitter::forEachRun(std::int64_t t0, std::int64_t t1, std::vector<LineRun>& out) const {
    // Clips to the window and joins neighbours of equal level, so that the finished runs
    // alternate.
    auto push = [&](std::int64_t s, std::int64_t e, bool mark) {
        s = std::max(s, t0);
        e = std::min(e, t1);
        if (s >= e) return;
        if (!out.empty() && out.back().endNs == s && out.back().mark == mark) {
            out.back().endNs = e;
        } else {
            out.push_back({s, e, mark});
        }
    };
    auto bi = std::upper_bound(bursts_.begin(), bursts_.end(), t0,
                               [](std::int64_t t, const Burst& b) { return t < b.anchorNs; });
    // Back to the last burst begun by t0, which may still be going on there.
    if (bi != bursts_.begin()) --bi;
    std::int64_t cursor = t0;
    for (; bi != bursts_.end() && bi->anchorNs < t1; ++bi) {
        const Burst& b = *bi;
        const std::int64_t end = b.endNs();
        if (end <= t0) continue;
        push(cursor, b.anchorNs, true);
        auto fi = std::partition_point(b.frames.begin(), b.frames.end(), [&](const Frame& f) {
            return b.halfStartNs(f.startHalf + frameHalfBits(f.lineControl)) <= t0;
        });
        const std::int64_t stop = std::min(t1, end);
        for (; fi != b.frames.end() && b.halfStartNs(fi->startHalf) < stop; ++fi) {
            const FrameShape shape = frameShape(fi->byte, fi->lineControl);
            std::int64_t half = fi->startHalf;
            for (int i = 0; i < shape.count; ++i) {
                const std::int64_t s = b.halfStartNs(half);
                if (s >= stop) break;
                half += shape.bits[i].halves;
                // A flush may fall inside this bit, so its end is limited to the burst's.
                push(s, std::min(b.halfStartNs(half), end), shape.bits[i].mark);
            }
        }
        cursor = std::max(cursor, end);
    }
    push(cursor, t1, true);
}

std::vector<LineRun> SimTransmitter::runs(std::int64_t t0, std::int64_t t1) const {
    std::vector<LineRun> out;
    if (t0 < t1) forEachRun(t0, t1, out);
    return out;
}

bool SimTransmitter::levelAt(std::int64_t t) const {
    const std::vector<LineRun> here = runs(t, t + 1);
    return here.empty() || here.front().mark;
}

std::vector<LineEdge> SimTransmitter::edges(std::int64_t t0, std::int64_t t1) const {
    const std::vector<LineRun> all = runs(t0, t1);
    std::vector<LineEdge> out;
    // The first run is left out because its start is the window's edge; each later one starts at a
    // change.
    for (std::size_t i = 1; i < all.size(); ++i) out.push_back({all[i].startNs, all[i].mark});
    return out;
}

// Adjacent space bits are already joined: 0x00 in 8N1 gives one pulse of nine bits, 0x55 gives
// five pulses.
std::vector<SpacePulse> SimTransmitter::spacePulses(std::int64_t t0, std::int64_t t1) const {
    std::vector<SpacePulse> out;
    for (const LineRun& run : runs(t0, t1)) {
        if (!run.mark) out.push_back({run.startNs, run.endNs});
    }
    return out;
}

std::size_t SimTransmitter::countSpacePulses(std::int64_t t0, std::int64_t t1) const {
    return spacePulses(t0, t1).size();
}

std::string SimTransmitter::sampleBits(std::int64_t firstBitStartNs, std::uint32_t divisor,
                                       int count) const {
    std::string bits;
    for (int i = 0; i < count; ++i) {
        // Odd half bits are the middles: bit 0 is read at half bit 1, bit 1 at 3.
        const std::int64_t middle = firstBitStartNs + uart::halfBitsNs(2 * i + 1, divisor);
        bits += levelAt(middle) ? '1' : '0';
    }
    return bits;
}

const SimTransmitter* SimTransmitLines::find(std::uint16_t base) const {
    const auto it = lines_.find(base);
    return it == lines_.end() ? nullptr : &it->second;
}

}  // namespace kv
