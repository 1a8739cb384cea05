#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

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
    int duplicate(int fd) override {
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        return copy >= 0 ? copy : -errno;
    }
    int lockExclusive(int fd) override {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno;
        if (::ioctl(fd, TIOCEXCL) != 0) {
            const int error = errno;
            ::flock(fd, LOCK_UN);
            return error;
        }
        return 0;
    }
    void unlockExclusive(int fd) override {
        ::ioctl(fd, TIOCNXCL);
        ::flock(fd, LOCK_UN);
    }
    int discardOutput(int fd) override { return result(::tcflush(fd, TCOFLUSH)); }
    long writeSome(int fd, const char* data, std::size_t size) override {
        for (;;) {
            const ssize_t n = ::write(fd, data, size);
            if (n >= 0) return static_cast<long>(n);
            if (errno != EINTR) return -errno;
        }
    }
    long readSome(int fd, char* buffer, std::size_t size) override {
        for (;;) {
            const ssize_t n = ::read(fd, buffer, size);
            if (n >= 0) return static_cast<long>(n);
            if (errno != EINTR) return -errno;
        }
    }
    int startChangeCounting(int fd) override {
        wakeSignal();
        std::atomic<bool> done{false};
        int error = 0;
        std::thread waiter([&] {
            error = result(::ioctl(fd, TIOCMIWAIT, TIOCM_CD | TIOCM_DSR | TIOCM_CTS | TIOCM_RNG));
            done = true;
        });
        // The driver turns the interrupt on as the wait begins: wake the thread as soon as it
        // is in it (a signal that comes before only runs the empty handler; the next one does).
        while (!done) {
            ::pthread_kill(waiter.native_handle(), wakeSignal());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        waiter.join();
        return error == EINTR ? 0 : error;
    }
};

}  // namespace

std::shared_ptr<TtyIo> makeLinuxTtyIo() {
    return std::make_shared<LinuxTtyIo>();
}

}  // namespace kv
