#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/backends/port_devices.h"

namespace kv {

// Knows which serial port is the active system console, from sysfs: class/tty/console/active
// names the console ttys ("ttyS0 tty0"), class/tty/<name>/port gives a UART's I/O base and
// class/tty/<name>/dev its device number. Writing the console's registers would garble the
// console, so the hardware backends refuse it. Nothing here opens a device.
class ConsoleGuard {
  public:
    explicit ConsoleGuard(std::string sysfsRoot = "/sys");

    const std::string& sysfsRoot() const { return root_; }
    // The tty names of the active consoles; empty when sysfs does not say.
    std::vector<std::string> consoleNames() const;

    // The path is resolved through symbolic links; a device node under another name counts
    // by its device number.
    bool isConsoleDevice(const std::string& devicePath) const;
    bool isConsoleIoBase(std::uint16_t base) const;

    // Throw the refusal when the port is the console.
    void refuseConsoleDevice(int port, const std::string& devicePath) const;
    void refuseConsoleIoBase(int port, std::uint16_t base) const;

  private:
    std::string ttyAttribute(const std::string& tty, const std::string& attribute) const;

    std::string root_;
};

// "Порт COM1 (/dev/ttyS0) — системная консоль; работа с ним запрещена"; `where` is the device
// path or the I/O base.
std::string consoleRefusalText(int port, const std::string& where);

// "0x3F8".
std::string ioBaseText(std::uint16_t base);

// The device of COM<port>, checked against the console: what the serial component opens.
std::string openableDevicePath(const PortDevices& devices, const ConsoleGuard& guard, int port);

}  // namespace kv
