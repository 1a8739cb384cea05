#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/backends/tty_io.h"
#include "core/clock.h"
#include "core/line_events.h"
#include "core/wake_signal.h"

namespace kv {

// Watches the inputs of one open tty from a thread of its own. The thread blocks in TIOCMIWAIT
// on DCD, DSR, CTS and RI; at each wake it takes the time, then reads the lines (TIOCMGET) and
// the driver's change counters (TIOCGICOUNT), and queues the event. A device that cannot wait
// (ENOTTY/EINVAL: pseudo-terminals, some USB adapters) is polled at `pollPeriodNs` instead, and
// the remarks say so; a device that goes away ends the watch with a remark, and is no failure.
class SerialLineWatcher {
  public:
    struct Options {
        std::string portText;                  // "COM2 (/dev/ttyS1)", for the remarks
        std::int64_t pollPeriodNs = kNsPerMs;  // the fallback's sampling period
        // What the device's driver says about its own delay (a USB adapter's latency timer),
        // added to the measured resolution: its delay in ns and the remark for the user.
        std::int64_t driverLatencyNs = 0;
        std::string driverLatencyRemark;
        // The device counts (and flags) only RI's trailing edges, as an 8250 does.
        bool riTrailingOnly = true;
        // Raised with every event queued and every change of the status; may be null.
        WakeSignal* wake = nullptr;
    };

    SerialLineWatcher(std::shared_ptr<TtyIo> io, int fd, const Clock& clock, Options options);
    ~SerialLineWatcher();
    SerialLineWatcher(const SerialLineWatcher&) = delete;
    SerialLineWatcher& operator=(const SerialLineWatcher&) = delete;

    // Ends the thread (it is woken out of its wait) and waits for it. Events stay to be taken.
    void stop();
    // Stops, and the watch counts as ended for the reason given (a remark).
    void endWith(std::string reason);
    std::size_t take(std::vector<LineEvent>& out) { return queue_.takeAll(out); }
    LineEventStatus status() const;
    // The remarks about the device itself (not why the watch ended).
    std::vector<std::string> deviceRemarks() const;
    // True once the thread has nothing more to do (stopped, or the device went away).
    bool finished() const { return finished_.load(std::memory_order_acquire); }

  private:
    void run();
    // False when the device cannot wait for changes.
    bool watchInterrupts();
    void watchBySampling();
    // Reads lines and counters now; false (with the watch ended) when the device went away.
    bool look(LineEvent& event);
    void remark(std::string text);
    void queue(const LineEvent& event);
    void wake() const;
    void setMode(LineEventMode mode);
    void ended(int error);
    void measureWakeLatency();
    void updateResolution(std::int64_t readNs);

    std::shared_ptr<TtyIo> io_;
    const int fd_;
    const Clock& clock_;
    const Options options_;
    bool countsKnown_ = true;  // the device answers TIOCGICOUNT
    bool linesKnown_ = true;   // the device answers TIOCMGET
    std::int64_t wakeLatencyNs_ = 0;
    std::int64_t slowestReadNs_ = 0;

    LineEventQueue queue_;
    mutable std::mutex mutex_;  // guards status_; taken only when something changes
    std::condition_variable wake_;
    LineEventStatus status_;
    std::string endReason_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

// The delay a USB serial adapter's driver adds to every change of its inputs, from sysfs
// (<sysfsRoot>/class/tty/<name>/device/latency_timer, in ms: FTDI's adapters), for the device
// at devicePath (followed through symbolic links). 0 ms is a valid answer; none when the
// driver has no such setting.
struct UsbLatency {
    int ms = 0;
    std::string remark;  // the delay, and how to lower it
};
std::optional<UsbLatency> readUsbLatency(const std::string& sysfsRoot,
                                         const std::string& devicePath);

}  // namespace kv
