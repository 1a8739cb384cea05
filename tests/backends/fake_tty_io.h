#pragma once

#include <sys/ioctl.h>

#include <cerrno>
#include <map>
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
    };

    std::map<std::string, Device> devices;

    Device& at(const std::string& path) { return devices[path]; }

    int open(const std::string& path) override {
        Device& d = devices[path];
        d.calls.push_back("open");
        if (d.openError) return -d.openError;
        ++d.opens;
        fds_[next_] = path;
        return next_++;
    }
    void close(int fd) override { device(fd).calls.push_back("close"); }
    int getAttributes(int fd, termios& t) override {
        t = device(fd).attributes;
        return 0;
    }
    int setAttributes(int fd, const termios& t) override {
        device(fd).attributes = t;
        device(fd).calls.push_back("tcsetattr");
        return 0;
    }
    int getModemLines(int fd, int& lines) override {
        Device& d = device(fd);
        d.calls.push_back("TIOCMGET");
        lines = d.lines;
        return d.modemError;
    }
    int setModemLines(int fd, int lines) override {
        Device& d = device(fd);
        d.calls.push_back("TIOCMSET " + lineNames(lines));
        if (d.modemError) return d.modemError;
        if (((lines ^ d.lines) & kLoop) && d.loopError) return d.loopError;
        if (!d.keepsLoop) lines &= ~kLoop;
        d.lines = (d.lines & ~kSettable) | (lines & kSettable);
        return 0;
    }
    int dropModemLines(int fd, int lines) override {
        Device& d = device(fd);
        d.calls.push_back("TIOCMBIC " + lineNames(lines));
        if (d.modemError) return d.modemError;
        d.lines &= ~lines;
        return 0;
    }
    int getSerialInfo(int fd, serial_struct& info) override {
        Device& d = device(fd);
        if (!d.serial) return ENOTTY;
        info = *d.serial;
        return 0;
    }
    int setSerialInfo(int fd, const serial_struct& info) override {
        Device& d = device(fd);
        d.calls.push_back("TIOCSSERIAL " + std::to_string(info.custom_divisor));
        if (!d.serial) return ENOTTY;
        if (d.keepsCustomDivisor) d.serial = info;
        return 0;
    }
    int setBitRate(int fd, std::uint32_t rate, std::uint32_t& achieved) override {
        Device& d = device(fd);
        d.calls.push_back("BOTHER " + std::to_string(rate));
        d.bitRate = achieved = rate;
        return 0;
    }
    int writeByte(int fd, std::uint8_t byte) override {
        device(fd).calls.push_back("write " + std::to_string(byte));
        return 0;
    }
    bool hungUp(int fd) override { return device(fd).hungUp; }

  private:
    Device& device(int fd) { return devices[fds_.at(fd)]; }
    static constexpr int kLoop = tty::kLoopLine;
    static constexpr int kSettable =
        TIOCM_DTR | TIOCM_RTS | tty::kOut1Line | tty::kOut2Line | kLoop;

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
};

}  // namespace kv::test
