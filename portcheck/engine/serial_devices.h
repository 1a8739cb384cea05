#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/backends/port_devices.h"
#include "portcheck/engine/system_root.h"

namespace kv {

// What the USB device above a tty says of itself in sysfs.
struct UsbIdentity {
    std::string vendorId, productId;  // four hex digits
    std::string manufacturer, product, serial;
    std::string device;  // the USB device's sysfs folder
};

// "0403" from "403" or "0403", in lower case.
std::string hex4(const std::string& id);

// The USB device a tty ("/dev/ttyUSB0") belongs to, walking up from its sysfs device; nothing
// for a tty that is no USB device's.
std::optional<UsbIdentity> usbIdentity(const SystemRoot& root, const std::string& device);

// A serial device beyond COM1..COM4 that the instrument may work on.
struct SerialDevice {
    std::string path;     // the system path the user knows it by: a by-id link, or the node
    std::string device;   // the node, links followed: "/dev/ttyUSB0"
    std::string byId;     // its /dev/serial/by-id name; empty for a tty udev names no other way
    std::string product;  // "FTDI FT232R USB UART" from sysfs; empty when it says none

    // The menu's and the report's text: "usb-FTDI_…-port0 — FTDI FT232R USB UART (/dev/ttyUSB0)".
    std::string label() const;
};

// The devices of /dev/serial/by-id (USB adapters, by the names udev keeps for them across
// replugs), then every other tty with hardware behind it in sysfs (a UART of a known type, or a
// device link) whose node exists, leaving out the devices COM1..COM4 already name. Reads the
// tree under the root only; opens nothing.
std::vector<SerialDevice> findSerialDevices(const SystemRoot& root, const PortDevices& com);

// The path of a by-id name: "/dev/serial/by-id/<name>".
std::string byIdPath(const std::string& name);

}  // namespace kv
