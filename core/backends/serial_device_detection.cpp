#include "core/backends/serial_device_detection.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kv {

namespace fs = std::filesystem;

bool isUsableSerialDevice(const std::string& devicePath, const ConsoleGuard& guard) {
    return isUsableSerialDevice(devicePath, guard, {});
}

bool isUsableSerialDevice(const std::string& devicePath, const ConsoleGuard& guard,
                          const DeviceAccessCheck& mayOpen) {
    std::error_code ec;
    if (!fs::exists(devicePath, ec)) return false;
    if (mayOpen ? !mayOpen(devicePath) : ::access(devicePath.c_str(), R_OK | W_OK) != 0)
        return false;
    if (guard.isConsoleDevice(devicePath)) return false;

    fs::path resolved = fs::canonical(devicePath, ec);
    if (ec) return false;
    const fs::path entry = fs::path(guard.sysfsRoot()) / "class" / "tty" / resolved.filename();
    std::ifstream typeFile(entry / "type");
    if (typeFile) {
        int type = 0;
        return (typeFile >> type) && type != 0;  // 0: a placeholder with no UART behind it
    }
    return fs::exists(entry / "device", ec);
}

std::vector<int> usableSerialPorts(const PortDevices& devices, const ConsoleGuard& guard,
                                   const DeviceAccessCheck& mayOpen) {
    std::vector<int> ports;
    for (int port = 1; port <= PortDevices::kPortCount; ++port)
        if (isUsableSerialDevice(devices.devicePath(port), guard, mayOpen)) ports.push_back(port);
    return ports;
}

}  // namespace kv
