/*
 * Turns changes of a serial port's inputs into time-stamped events, on a thread that the
 * constructor starts and stop() ends. run() measures how late the thread wakes, queues the
 * starting state, then stays in watchInterrupts(), or moves on to watchBySampling() when the
 * device cannot wait for changes. Both loops get their events from look(), which also refines the
 * stated resolution and ends the watch when the device fails. Callers share the status under
 * mutex_; remark(), setMode() and look() take it themselves, so it must not be held when they are
 * called.
 */
#include "core/backends/serial_line_watcher.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/backends/serial_line_format.h"
#include "core/clock.h"
#include "core/realtime/time_keeping.h"
#include "core/translate.h"

namespace kv {

namespace {

constexpr int kInputLines = TIOCM_CAR | TIOCM_DSR | TIOCM_CTS | TIOCM_RNG;

// These two errors mean that the device lacks the request, and the watch goes on without it; other
// errors, except EINTR in the wait, are taken for a lost device.
bool unsupported(int error) {
    return error == ENOTTY || error == EINVAL;
}

// Whole milliseconds are shown as such, anything else in microseconds rounded to the nearest:
// 2000000 ns gives 2 мс, 1500000 ns gives 1500 мкс and 1500 ns gives 2 мкс.
std::string microsecondsText(std::int64_t ns) {
    if (ns >= kNsPerMs && ns % kNsPerMs == 0)
        return withArguments(translate("SerialLineWatcher", "%1 мс"),
                             {std::to_string(ns / kNsPerMs)});
    return withArguments(translate("SerialLineWatcher", "%1 мкс"),
                         {std::to_string((ns + kNsPerUs / 2) / kNsPerUs)});
}

}  // namespace

SerialLineWatcher::SerialLineWatcher(std::shared_ptr<TtyIo> io, int fd, const Clock& clock,
                                     Options options)
    : io_(std::move(io)), fd_(fd), clock_(clock), options_(std::move(options)) {
    status_.mode = LineEventMode::Interrupts;
    status_.riTrailingEdgesOnly = options_.riTrailingOnly;
    if (!options_.driverLatencyRemark.empty())
        status_.remarks.push_back(options_.driverLatencyRemark);
    // Started last, once status_ is filled in, because the thread uses the members at once. The
    // descriptor is only borrowed: it has to stay open, and clock_ alive, until stop() has
    // returned.
    thread_ = std::thread([this] { run(); });
}

SerialLineWatcher::~SerialLineWatcher() {
    stop();
}

// A second call returns at once because the thread is already joined, so the destructor may follow
// an explicit stop(). It must not be called on the watcher's own thread, which would wait for
// itself.
void SerialLineWatcher::stop() {
    if (!thread_.joinable()) return;
    stop_.store(true, std::memory_order_release);
    {
        // The sampling loop tests stop_ under this mutex before it sleeps. Taking it here keeps
        // the notification from falling between that test and the sleep, where it would be lost.
        std::unique_lock lock(mutex_);
        wake_.notify_all();
    }
    // The wake-up may come just before the thread enters its wait: repeat it until it is out.
    while (!finished()) {
        // Notifying wake_ does not reach a thread blocked in the driver's wait, hence this
        // separate interruption.
        io_->interruptWait(thread_.native_handle());
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(2), [this] { return finished(); });
    }
    thread_.join();
    std::lock_guard lock(mutex_);
    // A watch that ended because the device went away stays Ended.
    if (status_.mode != LineEventMode::Ended) status_.mode = LineEventMode::Off;
}

void SerialLineWatcher::endWith(std::string reason) {
    stop();
    std::lock_guard lock(mutex_);
    endReason_ = std::move(reason);
    status_.mode = LineEventMode::Ended;
    wake();
}

std::vector<std::string> SerialLineWatcher::deviceRemarks() const {
    std::lock_guard lock(mutex_);
    return status_.remarks;
}

LineEventStatus SerialLineWatcher::status() const {
    std::lock_guard lock(mutex_);
    LineEventStatus s = status_;
    // Added to the copy, not to status_: otherwise each call would append the reason once more,
    // and deviceRemarks() would return it too.
    if (!endReason_.empty()) s.remarks.push_back(endReason_);
    s.delivered = queue_.delivered();
    s.overflowed = queue_.overflowed();
    return s;
}

void SerialLineWatcher::remark(std::string text) {
    {
        std::lock_guard lock(mutex_);
        status_.remarks.push_back(std::move(text));
    }
    wake();
}

void SerialLineWatcher::setMode(LineEventMode mode) {
    {
        std::lock_guard lock(mutex_);
        status_.mode = mode;
    }
    wake();
}

void SerialLineWatcher::queue(const LineEvent& event) {
    queue_.push(event);
    wake();
}

void SerialLineWatcher::wake() const {
    if (options_.wake) options_.wake->raise();
}

void SerialLineWatcher::ended(int) {
    // Whichever error a vanished device answers with, it means the same to the user.
    remark(withArguments(translate("SerialLineWatcher",
                                   "Устройство %1 не отвечает или отключено: события входов "
                                   "прекращены"),
                         {options_.portText}));
    // Set after the remark, so that whoever sees Ended also finds the reason.
    setMode(LineEventMode::Ended);
}

void SerialLineWatcher::run() {
    // Asked first: the wake-up latency measured next is the one the events will have.
    const Scheduling scheduling = onTimeKeepingThreadStart();
    {
        std::lock_guard lock(mutex_);
        status_.scheduling = scheduling;
    }
    measureWakeLatency();  // so that the first event comes with a resolution
    LineEvent first;
    if (look(first)) {
        queue(first);
        if (!watchInterrupts() && !stop_.load(std::memory_order_acquire)) watchBySampling();
    }
    {
        std::lock_guard lock(mutex_);
        // Set under mutex_, so that stop() cannot miss the notification between testing finished_
        // and sleeping.
        finished_.store(true, std::memory_order_release);
        wake_.notify_all();
    }
}

bool SerialLineWatcher::look(LineEvent& event) {
    // Taken before the reads, so that their duration does not move the event's time further from
    // the change.
    event.timeNs = clock_.nowNs();
    const auto began = std::chrono::steady_clock::now();
    event.lines = 0;
    {
        // Asked even of a device without modem lines: a hang-up answers with an error of its own.
        int bits = 0;
        const int error = io_->getModemLines(fd_, bits);
        if (unsupported(error)) {
            // Said once, as the backend says it, so that the two remarks are one.
            if (linesKnown_)
                remark(withArguments(translate("SerialDriverBackend",
                                               "Устройство %1 не поддерживает линии модема: входы "
                                               "читаются как низкий уровень, выходы 2 и 3 не "
                                               "действуют"),
                                     {options_.portText}));
            linesKnown_ = false;
        } else if (error != 0) {
            ended(error);
            return false;
        } else {
            event.lines = tty::modemStatusFromLines(bits);
        }
    }
    event.countsKnown = false;
    if (countsKnown_) {
        const int error = io_->getChangeCounts(fd_, event.counts);
        if (unsupported(error)) {
            countsKnown_ = false;
            remark(withArguments(
                translate("SerialLineWatcher",
                          "Устройство %1 не считает изменения входов (TIOCGICOUNT не "
                          "поддерживается): импульс между двумя чтениями линий не обнаруживается"),
                {options_.portText}));
        } else if (error != 0) {
            ended(error);
            return false;
        } else {
            event.countsKnown = true;
        }
    }
    updateResolution(std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now() - began)
                         .count());
    return true;
}

void SerialLineWatcher::measureWakeLatency() {
    // How late this thread runs after it is made runnable: the part of an event's time that
    // comes after the change, besides the reads themselves.
    std::array<std::int64_t, 16> late{};
    for (std::int64_t& ns : late) {
        const auto due = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
        std::this_thread::sleep_until(due);
        ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                  due)
                 .count();
    }
    std::sort(late.begin(), late.end());
    // The second largest of the 16, late[14] after sorting: close to the worst case, yet a single
    // stray delay does not count.
    wakeLatencyNs_ = late[late.size() - 2];
}

void SerialLineWatcher::updateResolution(std::int64_t readNs) {
    // The figure only grows, with the slowest read so far; the first call passes whatever its
    // time, since no resolution is stated yet. Only this thread writes status_.resolutionNs, so
    // reading it before the lock does not race with a write.
    if (readNs <= slowestReadNs_ && status_.resolutionNs != 0) return;
    slowestReadNs_ = std::max(slowestReadNs_, readNs);
    std::lock_guard lock(mutex_);
    // watchBySampling() has stated a resolution based on the poll period, which read times must
    // not replace.
    if (status_.mode == LineEventMode::Sampling) return;
    // A wake-up of 60000 ns, a slowest read of 15000 ns and an adapter delay of 1000000 ns give
    // 1075000 ns, shown as 1075 мкс.
    status_.resolutionNs = wakeLatencyNs_ + slowestReadNs_ + options_.driverLatencyNs;
    status_.resolutionText =
        options_.driverLatencyNs > 0
            ? withArguments(translate("SerialLineWatcher",
                                      "≈ %1: пробуждение потока и чтение линий (измерено), с "
                                      "задержкой адаптера USB %2"),
                            {microsecondsText(status_.resolutionNs),
                             microsecondsText(options_.driverLatencyNs)})
            : withArguments(translate("SerialLineWatcher",
                                      "≈ %1: пробуждение потока и чтение линий (измерено)"),
                            {microsecondsText(status_.resolutionNs)});
}

// True means that the watch is over, by stop() or because the device is gone; false sends run() on
// to sampling.
bool SerialLineWatcher::watchInterrupts() {
    while (!stop_.load(std::memory_order_acquire)) {
        const int error = io_->waitModemChange(fd_, kInputLines);
        // Tested before the error, so that whatever the interrupted wait returns is not taken for
        // a lost device.
        if (stop_.load(std::memory_order_acquire)) break;
        if (error == EINTR) continue;
        if (unsupported(error)) {
            remark(withArguments(
                translate("SerialLineWatcher",
                          "Устройство %1 не сообщает об изменениях входов (TIOCMIWAIT не "
                          "поддерживается): входы опрашиваются каждые %2, импульсы короче могут "
                          "быть не видны"),
                {options_.portText, microsecondsText(options_.pollPeriodNs)}));
            return false;
        }
        if (error != 0) {
            ended(error);
            return true;
        }
        LineEvent event;
        if (!look(event)) return true;
        queue(event);
    }
    return true;
}

void SerialLineWatcher::watchBySampling() {
    {
        std::lock_guard lock(mutex_);
        status_.mode = LineEventMode::Sampling;
        status_.resolutionNs = options_.pollPeriodNs + options_.driverLatencyNs;
        status_.resolutionText = withArguments(
            translate("SerialLineWatcher",
                      "%1: входы опрашиваются (устройство не сообщает об изменениях)"),
            {microsecondsText(options_.pollPeriodNs)});
    }
    wake();
    LineEvent last;
    look(last);
    auto due = std::chrono::steady_clock::now();
    while (!stop_.load(std::memory_order_acquire)) {
        // Counting from the previous due time, not from the present, keeps the samples from
        // drifting; after a late look the waits return at once until the schedule is caught up.
        due += std::chrono::nanoseconds(options_.pollPeriodNs);
        {
            std::unique_lock lock(mutex_);
            if (wake_.wait_until(lock, due,
                                 [this] { return stop_.load(std::memory_order_acquire); }))
                break;
        }
        LineEvent event;
        if (!look(event)) return;
        // Unchanged levels with changed counters still make an event: an input pulsed and returned
        // between two samples.
        if (event.lines == last.lines && event.counts == last.counts) continue;
        queue(event);
        last = event;
    }
}

std::optional<UsbLatency> readUsbLatency(const std::string& sysfsRoot,
                                         const std::string& devicePath) {
    std::error_code ec;
    // Follows links to the device's own name, which sysfs uses: a link to /dev/ttyUSB0 gives
    // ttyUSB0. If that fails, the path is used as given.
    std::filesystem::path device = std::filesystem::canonical(devicePath, ec);
    if (ec) device = devicePath;
    const std::string name = device.filename().string();
    if (name.empty()) return std::nullopt;
    std::ifstream in(sysfsRoot + "/class/tty/" + name + "/device/latency_timer");
    int ms = -1;
    // A missing file, text that is not a number and a negative value all count as no setting; 0
    // passes.
    if (!(in >> ms) || ms < 0) return std::nullopt;
    UsbLatency latency;
    latency.ms = ms;
    latency.remark =
        ms > 1 ? withArguments(translate("SerialLineWatcher",
                                         "Адаптер USB (%1) сообщает об изменениях входов с "
                                         "задержкой до %2 мс (latency_timer); чтобы уменьшить её: "
                                         "echo 1 | sudo tee /sys/bus/usb-serial/devices/%1/"
                                         "latency_timer"),
                               {name, std::to_string(ms)})
               : withArguments(translate("SerialLineWatcher",
                                         "Адаптер USB (%1) сообщает об изменениях входов с "
                                         "задержкой до %2 мс (latency_timer)"),
                               {name, std::to_string(ms)});
    return latency;
}

}  // namespace kv
