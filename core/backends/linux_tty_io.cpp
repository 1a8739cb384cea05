#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>

#include "core/backends/tty_bit_rate.h"
#include "core/backends/tty_io.h"

namespace kv {

namespace {

int result(int rc) {
    return rc == 0 ? 0 : errno;
}

// Errors that say "this driver has no such request", as opposed to a device that failed.
bool unsupportedRequest(int error) {
    return error == ENOTTY || error == EINVAL || error == EOPNOTSUPP;
}

TtyAnswer answer(int rc, bool yes) {
    if (rc != 0) return unsupportedRequest(errno) ? TtyAnswer::Unsupported : TtyAnswer::Failed;
    return yes ? TtyAnswer::Yes : TtyAnswer::No;
}

// The signal that wakes a watcher thread out of TIOCMIWAIT: a handler that does nothing,
// installed without SA_RESTART, so the ioctl returns EINTR instead of being restarted.
int wakeSignal() {
    static std::once_flag once;
    static int signal = 0;
    std::call_once(once, [] {
        signal = SIGRTMIN + 4;
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ::sigaction(signal, &action, nullptr);
    });
    return signal;
}

class LinuxTtyIo final : public TtyIo {
  public:
    int open(const std::string& path) override {
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        return fd >= 0 ? fd : -errno;
    }
    void close(int fd) override { ::close(fd); }
    int getAttributes(int fd, termios& t) override { return result(::tcgetattr(fd, &t)); }
    int setAttributes(int fd, const termios& t) override {
        return result(::tcsetattr(fd, TCSANOW, &t));
    }
    int getModemLines(int fd, int& lines) override { return result(::ioctl(fd, TIOCMGET, &lines)); }
    int setModemLines(int fd, int lines) override { return result(::ioctl(fd, TIOCMSET, &lines)); }
    int dropModemLines(int fd, int lines) override { return result(::ioctl(fd, TIOCMBIC, &lines)); }
    int getSerialInfo(int fd, serial_struct& info) override {
        return result(::ioctl(fd, TIOCGSERIAL, &info));
    }
    int setSerialInfo(int fd, const serial_struct& info) override {
        return result(::ioctl(fd, TIOCSSERIAL, &info));
    }
    int setBitRate(int fd, std::uint32_t rate, std::uint32_t& achieved) override {
        return setTtyBitRate(fd, rate, achieved);
    }
    int writeByte(int fd, std::uint8_t byte) override {
        return ::write(fd, &byte, 1) == 1 ? 0 : errno;
    }
    int waitModemChange(int fd, int lines) override {
        wakeSignal();  // installed before the first wait can need it
        return result(::ioctl(fd, TIOCMIWAIT, lines));
    }
    int getChangeCounts(int fd, LineCounts& counts) override {
        serial_icounter_struct icount{};
        if (::ioctl(fd, TIOCGICOUNT, &icount) != 0) return errno;
        counts = {static_cast<std::uint32_t>(icount.dcd), static_cast<std::uint32_t>(icount.dsr),
                  static_cast<std::uint32_t>(icount.cts), static_cast<std::uint32_t>(icount.rng)};
        return 0;
    }
    void interruptWait(std::thread::native_handle_type thread) override {
        ::pthread_kill(thread, wakeSignal());
    }
    TtyAnswer transmitterEmpty(int fd) override {
        unsigned int lsr = 0;
        const int rc = ::ioctl(fd, TIOCSERGETLSR, &lsr);
        return answer(rc, (lsr & TIOCSER_TEMT) != 0);
    }
    TtyAnswer outputQueueEmpty(int fd) override {
        int queued = 0;
        const int rc = ::ioctl(fd, TIOCOUTQ, &queued);
        return answer(rc, queued == 0);
    }
    bool drain(int fd) override {
        while (::tcdrain(fd) != 0) {
            if (errno != EINTR) return false;
        }
        return true;
    }
    bool hungUp(int fd) override {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
};

}  // namespace

std::shared_ptr<TtyIo> makeLinuxTtyIo() {
    return std::make_shared<LinuxTtyIo>();
}

}  // namespace kv
