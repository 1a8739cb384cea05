#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analyzer/engine/record/capture_record.h"
#include "core/clock.h"
#include "core/line_events.h"
#include "core/translate.h"
#include "core/uart_registers.h"

namespace kv {

// Capture by edges: every change of the inputs the backend reports goes into a record as one
// sample, at the time the backend gave it, whatever the sampling clock does. A capture is one
// sweep of kind Edges; its first sample holds the levels at the start, its last one (added by
// stop) the moment the capture ended. A change the events themselves missed (the driver's
// counters ahead of the levels, as when a device is polled) marks its sample as a glitch.
//
// Lives on the GUI thread: poll() takes what the backend gathered (it never waits) and is meant
// to be called when wakeFd() turns readable, or from a timer every 10..100 ms where there is no
// such descriptor; the record then follows.
class EdgeCapture {
  public:
    EdgeCapture(UartRegisters& registers, CaptureRecord& record, const Clock& clock);
    ~EdgeCapture();
    EdgeCapture(const EdgeCapture&) = delete;
    EdgeCapture& operator=(const EdgeCapture&) = delete;

    // Whether the backend can report edges at all.
    bool available() const { return registers_.lineEvents() != nullptr; }

    // Starts capturing the inputs of the UART at `base` (port 1..4 for the record). A backend
    // without line events fails with kEdgeCaptureUnavailable; a port that cannot be opened
    // fails with the backend's own message. A capture already running ends first.
    void start(std::uint16_t base, std::uint16_t port);
    // Keeps at most `events` events (0: no bound): later ones are not recorded, and a capture
    // that has them all closes with its last event rather than with the moment it stopped.
    void limitTo(std::size_t events) { limit_ = events; }
    bool full() const { return limit_ != 0 && taken_ >= limit_; }
    // Moves the events gathered so far into the record; the number of samples added.
    std::size_t poll();
    // Takes the last events, closes the sweep at the present moment and ends the watch.
    void stop();
    bool running() const { return running_; }
    // Readable while the backend holds events or news to be polled for; -1 when it cannot tell,
    // and poll() is to be called on a timer (LineEventSource::lineEventWakeFd).
    int wakeFd() const { return running_ && source_ ? source_->lineEventWakeFd() : -1; }

    // The backend's account: mode, events lost, remarks, resolution. Once stopped, its mode is
    // Off (or Ended when the device went away).
    LineEventStatus status() const;
    // How the events were gathered while it ran: Interrupts (the driver woke on each change) or
    // Sampling (the lines were polled), as last reported; Ended when the device went away; Off
    // before any report.
    LineEventMode gatheredBy() const { return gathered_; }
    // The events lost to a full queue since start.
    std::uint64_t lost() const { return status().overflowed; }

  private:
    void add(const LineEvent& event, const LineEventStatus& status);
    // Keeps the way of gathering a report names.
    void noteMode(LineEventMode mode);
    // The sweep states the resolution the backend gives now.
    void noteResolution(const LineEventStatus& status);

    UartRegisters& registers_;
    CaptureRecord& record_;
    const Clock& clock_;
    LineEventSource* source_ = nullptr;
    bool running_ = false;
    bool sweepBegun_ = false;
    std::uint16_t port_ = 0;
    std::optional<LineLook> last_;
    std::size_t limit_ = 0;
    std::size_t taken_ = 0;          // events recorded since start
    std::vector<LineEvent> events_;  // reused between polls
    LineEventStatus final_;          // the status as the capture ended
    LineEventMode gathered_ = LineEventMode::Off;
    SweepSettings settings_;  // of the capture's sweep
};

// The source text, translated where it is said.
inline constexpr const char* kEdgeCaptureUnavailable = KV_TRANSLATE_NOOP(
    "EdgeCapture",
    "Запись по фронтам недоступна: этот способ доступа к порту не сообщает об изменениях входов "
    "(выберите драйвер последовательного порта или симуляцию)");

}  // namespace kv
