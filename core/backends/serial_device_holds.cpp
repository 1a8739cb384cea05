#include "core/backends/serial_device_holds.h"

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

void SerialDeviceHolds::hold(const std::string& path) {
    if (holds(path)) return;
    const int fd = io_->open(path);
    if (fd < 0) return;
    termios t{};
    if (io_->getAttributes(fd, t) == 0) {
        applyComponentSettings(t);
        io_->setAttributes(fd, t);
    }
    fds_.emplace(path, fd);
}

}  // namespace kv
