/*
 * Plays the part of the kernel's tty layer in memory, so that a backend can be driven without
 * hardware. Opening a path hands out a descriptor that leads back to that path's Device record,
 * and later calls on the descriptor read or alter the record, many of them also adding to its call
 * log. A test sets fields of the record to choose failures, then checks the log and the resulting
 * state. A watcher thread may block in waitModemChange() until changeInputs(), failWaits() or
 * interruptWait() notifies it. One mutex guards this traffic, so a test that looks at a Device
 * while a watcher runs goes through locked().
 */
#pragma once

#include <sys/ioctl.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/backends/serial_line_format.h"
#include "core/backends/tty_io.h"

namespace kv::test {

// A serial driver in memory: one device per path, with the calls made on it.
class FakeTtyIo final : public TtyIo {
  public:
    struct Device {
        // An errno value, or 0 for success; open() returns it negated, while the other error
        // fields are returned as they stand.
        int openError = 0;
        termios attributes{};
        int lines = 0;                        // TIOCM_* bits
        int modemError = 0;                   // answered to every modem line call
        bool hungUp = false;                  // the device went away under an open handle
        int loopError = 0;                    // answered to a TIOCM_LOOP change
        bool keepsLoop = true;                // a driver may take TIOCM_LOOP and ignore it
        std::optional<serial_struct> serial;  // none: TIOCGSERIAL unsupported
        bool keepsCustomDivisor = true;       // a driver may take TIOCSSERIAL and ignore it
        std::uint32_t bitRate = 0;
        std::vector<std::string> calls;
        int opens = 0;
        bool canWait = true;  // TIOCMIWAIT
        int waitError = 0;
        int waits = 0;
        bool countsKnown = true;  // TIOCGICOUNT
        LineCounts counts{};
        // A generation number: changeInputs() raises it even when no level moved, and a waiter
        // wakes when it differs from the value seen on entry.
        std::uint64_t changes = 0;
    };

    std::map<std::string, Device> devices;

    // Creates a default device at the first mention of a path and takes no lock. References stay
    // valid as more paths are added, because std::map does not move its elements.
    Device& at(const std::string& path) { return devices[path]; }

    int open(const std::string& path) override {
        const Lock lock(mutex_);
        Device& d = devices[path];
        d.calls.push_back("open");
        // A refused open is in the call log but neither counts in `opens` nor uses up a
        // descriptor.
        if (d.openError) return -d.openError;
        ++d.opens;
        fds_[next_] = path;
        return next_++;
    }
    // The descriptor stays in fds_ and numbers are not reused, so closing only leaves a trace in
    // the log; the device's attributes and lines keep their values.
    void close(int fd) override {
        const Lock lock(mutex_);
        device(fd).calls.push_back("close");
    }
    int getAttributes(int fd, termios& t) override {
        const Lock lock(mutex_);
        t = device(fd).attributes;
        return 0;
    }
    int setAttributes(int fd, const termios& t) override {
        const Lock lock(mutex_);
        device(fd).attributes = t;
        device(fd).calls.push_back("tcsetattr");
        return 0;
    }
    int getModemLines(int fd, int& lines) override {
        const Lock lock(mutex_);
        Device& d = device(fd);
        d.calls.push_back("TIOCMGET");
        lines = d.lines;
        return d.modemError;
    }
    int setModemLines(int fd, int lines) override {
        const Lock lock(mutex_);
        Device& d = device(fd);
        d.calls.push_back("TIOCMSET " + lineNames(lines));
        if (d.modemError) return d.modemError;
        // The XOR tells whether this call would switch loopback. If so, loopError rejects the
        // whole call and no line changes; a call that leaves the bit alone passes.
        if (((lines ^ d.lines) & kLoop) && d.loopError) return d.loopError;
        if (!d.keepsLoop) lines &= ~kLoop;
        // Only outputs are taken from the caller; inputs keep their level. With CTS|OUT2 present,
        // setting DTR|OUT2 leaves CTS|DTR|OUT2.
        d.lines = (d.lines & ~kSettable) | (lines & kSettable);
        return 0;
    }
    int dropModemLines(int fd, int lines) override {
        const Lock lock(mutex_);
        Device& d = device(fd);
        d.calls.push_back("TIOCMBIC " + lineNames(lines));
        if (d.modemError) return d.modemError;
        d.lines &= ~lines;
        return 0;
    }
    int getSerialInfo(int fd, serial_struct& info) override {
        const Lock lock(mutex_);
        Device& d = device(fd);
        if (!d.serial) return ENOTTY;
        info = *d.serial;
        return 0;
    }
    int setSerialInfo(int fd, const serial_struct& info) override {
        const Lock lock(mutex_);
        Device& d = device(fd);
        d.calls.push_back("TIOCSSERIAL " + std::to_string(info.custom_divisor));
        if (!d.serial) return ENOTTY;
        // Success is returned even when the new settings are dropped, so a caller learns of it
        // only by reading them back.
        if (d.keepsCustomDivisor) d.serial = info;
        return 0;
    }
    int setBitRate(int fd, std::uint32_t rate, std::uint32_t& achieved) override {
        const Lock lock(mutex_);
        Device& d = device(fd);
        d.calls.push_back("BOTHER " + std::to_string(rate));
        d.bitRate = achieved = rate;
        return 0;
    }
    int writeByte(int fd, std::uint8_t byte) override {
        const Lock lock(mutex_);
        device(fd).calls.push_back("write " + std::to_string(byte));
        return 0;
    }
    bool hungUp(int fd) override {
        const Lock lock(mutex_);
        return device(fd).hungUp;
    }

    // Watching the inputs, from another thread.
    int waitModemChange(int fd, int /*lines*/) override {
        // The wait gives up one level of the recursive mutex, so this must not be called from
        // inside locked(): the outer level would stay held and no other thread could wake it.
        std::unique_lock lock(mutex_);
        Device& d = device(fd);
        // Counted under the same lock that the wait releases, so a thread that sees `waits` grow
        // under the lock knows the watcher is past this point. Only changes made after entry wake
        // it.
        d.waits++;
        if (!d.canWait) return ENOTTY;
        const std::uint64_t seen = d.changes;
        changed_.wait(lock, [&] { return d.changes != seen || interrupted_ || d.waitError; });
        if (interrupted_) {
            // Each interruption ends one wait. One that arrives before the wait is kept and ends
            // the next wait at once, on whichever device that is.
            interrupted_ = false;
            return EINTR;
        }
        return d.waitError ? d.waitError : 0;
    }
    int getChangeCounts(int fd, LineCounts& counts) override {
        const Lock lock(mutex_);
        Device& d = device(fd);
        if (!d.countsKnown) return ENOTTY;
        counts = d.counts;
        return 0;
    }
    void interruptWait(std::thread::native_handle_type) override {
        const Lock lock(mutex_);
        interrupted_ = true;
        changed_.notify_all();
    }

    // The inputs (TIOCM_CAR, TIOCM_DSR, TIOCM_CTS, TIOCM_RNG) change to `inputs`, counted as an
    // 8250 counts them; a waiter wakes.
    void changeInputs(const std::string& path, int inputs) {
        const Lock lock(mutex_);
        Device& d = devices[path];
        // The order of the LineCounts entries: DCD, DSR, CTS, RI.
        static constexpr std::array<int, 4> kOrder{TIOCM_CAR, TIOCM_DSR, TIOCM_CTS, TIOCM_RNG};
        for (std::size_t i = 0; i < kOrder.size(); ++i) {
            const bool was = d.lines & kOrder[i], is = inputs & kOrder[i];
            // RI counts only its falling edge, the others both edges: a pulse adds 2 to DSR but 1
            // to RI.
            if (kOrder[i] == TIOCM_RNG ? was && !is : was != is) ++d.counts[i];
        }
        d.lines = (d.lines & ~kInputs) | (inputs & kInputs);
        ++d.changes;
        changed_.notify_all();
    }
    // The device fails every wait from now on, as a vanished device does.
    void failWaits(const std::string& path, int error) {
        const Lock lock(mutex_);
        devices[path].waitError = error;
        changed_.notify_all();
    }
    template <typename F>
    auto locked(F&& f) {
        const Lock lock(mutex_);
        return f();
    }

  private:
    using Lock = std::lock_guard<std::recursive_mutex>;
    static constexpr int kInputs = TIOCM_CAR | TIOCM_DSR | TIOCM_CTS | TIOCM_RNG;
    // Call with the mutex held. A descriptor that open() never returned makes at() throw
    // std::out_of_range.
    Device& device(int fd) { return devices[fds_.at(fd)]; }
    static constexpr int kLoop = tty::kLoopLine;
    static constexpr int kSettable =
        TIOCM_DTR | TIOCM_RTS | tty::kOut1Line | tty::kOut2Line | kLoop;

    // The names come in a fixed order so that tests can compare whole strings: DTR|CTS gives
    // "DTR|OTHER", no bits give "0".
    static std::string lineNames(int lines) {
        std::string s;
        if (lines & TIOCM_DTR) s += "DTR|";
        if (lines & TIOCM_RTS) s += "RTS|";
        if (lines & tty::kOut1Line) s += "OUT1|";
        if (lines & tty::kOut2Line) s += "OUT2|";
        if (lines & kLoop) s += "LOOP|";
        if (lines & ~kSettable) s += "OTHER|";
        if (!s.empty()) s.pop_back();
        return s.empty() ? "0" : s;
    }

    std::map<int, std::string> fds_;
    int next_ = 3;
    // Recursive, so that a function given to locked() may call the locking methods on the same
    // thread.
    std::recursive_mutex mutex_;
    std::condition_variable_any changed_;
    bool interrupted_ = false;
};

}  // namespace kv::test
