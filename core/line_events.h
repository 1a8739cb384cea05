#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/scheduling.h"
#include "core/spsc_queue.h"
#include "core/uart_registers.h"

namespace kv {

// The four inputs in instrument order, input 1..4, by their modem status bits.
inline constexpr std::array<std::uint8_t, 4> kLineInputBits{uart::kMsrDcd, uart::kMsrDsr,
                                                            uart::kMsrCts, uart::kMsrRi};
// The modem status change bit of each input, in the same order. An 8250 has no change bit for
// RI as such: it latches only RI's trailing edge (high to low).
inline constexpr std::array<std::uint8_t, 4> kLineDeltaBits{
    uart::kMsrDeltaDcd, uart::kMsrDeltaDsr, uart::kMsrDeltaCts, uart::kMsrTrailingRi};
inline constexpr std::uint8_t kLineLevelMask = uart::kMsrInputs;

// One change of the inputs, as the backend learnt of it.
struct LineEvent {
    std::int64_t timeNs = 0;  // monotonic time at which it was seen
    std::uint8_t lines = 0;   // the inputs after the change (DCD, RI, DSR, CTS status bits)
    LineCounts counts{};      // the change counters read with the lines
    bool countsKnown = false;
};

// How the inputs' history reaches the program.
enum class LineEventMode : std::uint8_t {
    Off,         // not watching
    Interrupts,  // every change wakes the watcher (TIOCMIWAIT, or a simulation's exact edges)
    Sampling,    // the device cannot wake a watcher: the lines are polled instead
    Ended        // the device went away; nothing more will come
};

struct LineEventStatus {
    LineEventMode mode = LineEventMode::Off;
    std::uint64_t delivered = 0;   // events taken so far
    std::uint64_t overflowed = 0;  // events lost because the queue was full
    // What the user should know about the way events are gathered, in the program's words:
    // an unsupported wait or counter, the fallback chosen, a vanished device.
    std::vector<std::string> remarks;
    // How exactly an event's time tells the moment of the change, in ns (0: not known yet),
    // and the same said for the user.
    std::int64_t resolutionNs = 0;
    std::string resolutionText;
    // For RI: what the counters and change bits count on this device.
    bool riTrailingEdgesOnly = true;
    // The scheduling of the thread that watches (Unknown where no thread watches).
    Scheduling scheduling;
};

// The optional capability of a backend to tell every change of the inputs of one UART, with
// its time, apart from the sampling clock. Events are gathered off the GUI thread (or, for a
// simulation, exactly from its script) into a bounded queue; the consumer takes them without
// waiting. A full queue loses events, and counts each one lost.
class LineEventSource {
  public:
    virtual ~LineEventSource() = default;
    // Starts watching the inputs of the UART at this base, ending any earlier watch. The first
    // event gives the levels at the start. Throws kv::Failure when the port cannot be used.
    virtual void startLineEvents(std::uint16_t base) = 0;
    // Ends the watch; events not yet taken stay to be taken.
    virtual void stopLineEvents() = 0;
    // Appends the events gathered so far to `out`, oldest first. Never blocks.
    virtual std::size_t takeLineEvents(std::vector<LineEvent>& out) = 0;
    virtual LineEventStatus lineEventStatus() const = 0;
    // A descriptor that turns readable when events or news of the watch (its mode, a remark)
    // wait to be taken, and stays so until they are: a consumer may sleep on it between changes.
    // -1 when the source cannot tell (its events appear only as it is looked at): it is polled.
    virtual int lineEventWakeFd() const { return -1; }
};

// The queue between an event producer and its consumer, counting what it had to drop.
class LineEventQueue {
  public:
    explicit LineEventQueue(std::size_t capacity = 1 << 16) : queue_(capacity) {}

    void push(const LineEvent& event) {
        if (!queue_.push(event)) overflowed_.fetch_add(1, std::memory_order_relaxed);
    }
    std::size_t takeAll(std::vector<LineEvent>& out) {
        const std::size_t n = queue_.popAll([&](const LineEvent& e) { out.push_back(e); });
        delivered_ += n;
        return n;
    }
    std::uint64_t overflowed() const { return overflowed_.load(std::memory_order_relaxed); }
    std::uint64_t delivered() const { return delivered_; }  // consumer side only
    std::size_t capacity() const { return queue_.capacity(); }

  private:
    SpscQueue<LineEvent> queue_;
    std::atomic<std::uint64_t> overflowed_{0};
    std::uint64_t delivered_ = 0;
};

// What two consecutive looks at the inputs know: the levels (and change bits) of the later
// status read, the levels of the earlier one, and the change counters of both when known.
struct LineLook {
    std::uint8_t status = 0;  // levels in the high nibble, change bits in the low one
    std::optional<LineCounts> counts;
};

// The inputs that changed between two looks without the looks showing it: a change bit set
// while the level is the same in both, or a counter that moved further than the visible change
// accounts for. Bit 0 is input 1 .. bit 3 input 4. `riTrailingOnly`: the RI change bit and
// counter see only trailing edges (an 8250), otherwise every change of RI.
std::uint8_t hiddenChanges(const LineLook& before, const LineLook& after,
                           bool riTrailingOnly = true);

}  // namespace kv
