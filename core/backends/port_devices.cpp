#include "core/backends/port_devices.h"

#include "core/failure.h"
#include "core/translate.h"
#include "core/uart_access.h"

namespace kv {

namespace {

void checkPort(int port) {
    if (port < 1 || port > PortDevices::kPortCount)
        throw Failure(translate("PortDevices", "Недопустимый номер порта"));
}

}  // namespace

PortDevices::PortDevices() {
    for (int i = 0; i < kPortCount; ++i) paths_[i] = "/dev/ttyS" + std::to_string(i);
}

const std::string& PortDevices::devicePath(int port) const {
    checkPort(port);
    return paths_[port - 1];
}

void PortDevices::setDevicePath(int port, std::string path) {
    checkPort(port);
    paths_[port - 1] = std::move(path);
}

int PortDevices::portForBase(std::uint16_t base) {
    for (std::size_t i = 0; i < UartPortTable.size(); ++i)
        if (UartPortTable[i] == base) return static_cast<int>(i) + 1;
    return 0;
}

}  // namespace kv
