#include "core/backends/serial_device_holds.h"

#include <sys/ioctl.h>

#include "core/backends/serial_device_texts.h"
#include "core/failure.h"
#include "core/translate.h"

namespace kv {

SerialDeviceHolds::SerialDeviceHolds(std::shared_ptr<TtyIo> io) : io_(std::move(io)) {}

SerialDeviceHolds::~SerialDeviceHolds() {
    for (const auto& [path, fd] : fds_) io_->close(fd);
}

void SerialDeviceHolds::applyComponentSettings(termios& t) {
    ::cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(PARMRK | INPCK | IXON | IXOFF | IXANY);
    t.c_iflag |= IGNPAR;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
}

int SerialDeviceHolds::hold(int port, const std::string& path, int highBefore) {
    const int fd = io_->open(path);
    if (fd < 0) throw Failure(openFailureText(port, path, -fd));
    termios t{};
    if (io_->getAttributes(fd, t) != 0) {
        io_->close(fd);
        throw Failure(notSerialPortText(port, path));
    }
    // At once: the open raised both lines.
    const int low = (TIOCM_DTR | TIOCM_RTS) & ~highBefore;
    if (low != 0) io_->dropModemLines(fd, low);  // a device without modem lines refuses
    applyComponentSettings(t);
    if (const int error = io_->setAttributes(fd, t); error != 0) {
        io_->close(fd);
        throw Failure(deviceFailureText(DeviceStep::Setup, port, path, error));
    }
    // Without the counters the glitch marks are lost while output 1 transmits; the device
    // works without them.
    io_->startChangeCounting(fd);
    fds_.emplace(path, fd);
    return fd;
}

int SerialDeviceHolds::share(int port, const std::string& path, int highBefore) {
    const auto held = fds_.find(path);
    const int fd = held != fds_.end() ? held->second : hold(port, path, highBefore);
    const int copy = io_->duplicate(fd);
    if (copy < 0) throw Failure(deviceFailureText(DeviceStep::Open, port, path, -copy));
    return copy;
}

std::optional<LineCounts> SerialDeviceHolds::changeCounts(const std::string& path) {
    const auto held = fds_.find(path);
    if (held == fds_.end()) return std::nullopt;
    LineCounts counts{};
    if (io_->getChangeCounts(held->second, counts) != 0) return std::nullopt;
    return counts;
}

}  // namespace kv
