#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/backends/console_guard.h"
#include "core/backends/port_devices.h"

namespace kv {

// Whether a serial device looks usable, judged without opening it: the node exists and this
// user may read and write it, it is not the console, and sysfs (under the guard's root) shows
// hardware behind it: a UART of a known type (class/tty/<name>/type nonzero) or, for ttys
// without a UART type such as USB adapters, a device link.
bool isUsableSerialDevice(const std::string& devicePath, const ConsoleGuard& guard);

// Whether this user may read and write a device node; access(2) unless a check is given (the
// port check judges another user, or a fake tree).
using DeviceAccessCheck = std::function<bool(const std::string& devicePath)>;
bool isUsableSerialDevice(const std::string& devicePath, const ConsoleGuard& guard,
                          const DeviceAccessCheck& mayOpen);

// The COM numbers (1..4) whose devices are usable.
std::vector<int> usableSerialPorts(const PortDevices& devices, const ConsoleGuard& guard,
                                   const DeviceAccessCheck& mayOpen = {});

}  // namespace kv
