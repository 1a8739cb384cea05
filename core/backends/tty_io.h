#pragma once

#include <linux/serial.h>
#include <termios.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "core/uart_registers.h"

namespace kv {

enum class TtyAnswer { Yes, No, Unsupported, Failed };

// The system calls the serial-driver backend and the serial component's driver channel make,
// one method each, so that their logic runs in tests without a device. Each returns 0 or the
// errno of the failure unless it says otherwise.
class TtyIo {
  public:
    virtual ~TtyIo() = default;

    // open(O_RDWR | O_NONBLOCK | O_NOCTTY): the descriptor, or -errno.
    virtual int open(const std::string& path) = 0;
    virtual void close(int fd) = 0;
    virtual int getAttributes(int fd, termios& attributes) = 0;        // tcgetattr
    virtual int setAttributes(int fd, const termios& attributes) = 0;  // tcsetattr, now
    virtual int getModemLines(int fd, int& lines) = 0;                 // TIOCMGET
    virtual int setModemLines(int fd, int lines) = 0;                  // TIOCMSET
    virtual int dropModemLines(int fd, int lines) = 0;                 // TIOCMBIC
    virtual int getSerialInfo(int fd, serial_struct& info) = 0;        // TIOCGSERIAL
    virtual int setSerialInfo(int fd, const serial_struct& info) = 0;  // TIOCSSERIAL
    // Any bit rate through termios2 (BOTHER); `achieved` is what the driver then reports.
    virtual int setBitRate(int fd, std::uint32_t rate, std::uint32_t& achieved) = 0;
    virtual int writeByte(int fd, std::uint8_t byte) = 0;

    // For watching the inputs from a thread of its own. TIOCMIWAIT: blocks until one of the
    // given TIOCM_* input lines changes; EINTR when woken by interruptWait.
    virtual int waitModemChange(int /*fd*/, int /*lines*/) { return ENOTTY; }
    // TIOCGICOUNT: the driver's change counters, input 1..4 (DCD, DSR, CTS, RI).
    virtual int getChangeCounts(int /*fd*/, LineCounts& /*counts*/) { return ENOTTY; }
    // Ends a waitModemChange that `thread` is blocked in, or is about to enter (the caller
    // repeats it until the thread has left).
    virtual void interruptWait(std::thread::native_handle_type /*thread*/) {}
    // For the transmit-empty event. TIOCSERGETLSR: has the UART's transmitter (shift register
    // included) run empty?
    virtual TtyAnswer transmitterEmpty(int /*fd*/) { return TtyAnswer::Unsupported; }
    // TIOCOUTQ: has the driver handed every queued byte to the UART?
    virtual TtyAnswer outputQueueEmpty(int /*fd*/) { return TtyAnswer::Unsupported; }
    // tcdrain: blocks until the output has been transmitted; false when the device failed.
    virtual bool drain(int /*fd*/) { return false; }
    // poll without waiting: the device hung up (the other end of a pseudo-terminal closed, a USB
    // adapter unplugged).
    virtual bool hungUp(int fd) = 0;

    // For the serial component sharing a device the instrument holds open, and its output.
    // fcntl(F_DUPFD_CLOEXEC): another descriptor on the same open of the device; the tty is not
    // opened again. The descriptor, or -errno.
    virtual int duplicate(int /*fd*/) { return -ENOTTY; }
    // flock(LOCK_EX | LOCK_NB), then TIOCEXCL: the device for this open alone; EWOULDBLOCK when
    // another open of it has it.
    virtual int lockExclusive(int /*fd*/) { return 0; }
    // TIOCNXCL, then flock(LOCK_UN).
    virtual void unlockExclusive(int /*fd*/) {}
    // tcflush(TCOFLUSH): what the driver has not sent yet is discarded.
    virtual int discardOutput(int /*fd*/) { return 0; }
    // write(2) without waiting: how many bytes the device took, or -errno (-EAGAIN: none now).
    virtual long writeSome(int /*fd*/, const char* /*data*/, std::size_t /*size*/) {
        return -ENOTTY;
    }
    // read(2) without waiting: the bytes read, 0 when the device hung up, or -errno.
    virtual long readSome(int /*fd*/, char* /*buffer*/, std::size_t /*size*/) { return -EAGAIN; }
    // Makes the driver count every change of the inputs (TIOCGICOUNT): an 8250 driver counts
    // only while its modem status interrupt is on, which a TIOCMIWAIT turns on and leaves on. A
    // thread of its own enters TIOCMIWAIT and is woken out of it at once.
    virtual int startChangeCounting(int /*fd*/) { return ENOTTY; }
};

std::shared_ptr<TtyIo> makeLinuxTtyIo();

}  // namespace kv
