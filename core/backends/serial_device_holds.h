#pragma once

#include <termios.h>

#include <map>
#include <memory>
#include <string>

#include "core/backends/tty_io.h"

namespace kv {

// Descriptors kept open on serial devices until the program ends. With direct register access
// each device the serial component uses is held, so that the component's close is never the
// device's last close: after the last close the kernel shuts the UART down and clears its
// modem control register, which would drop outputs 2 and 3 where the instrument set them in the
// register itself.
//
// A held device is also given the settings the component opens it with (9600 bit/s, 8N1, raw,
// no flow control). The component puts back at its close the settings it found at its open;
// when those differ from its own the driver reprograms the UART, and an 8250 driver then
// rewrites the modem control register from its own idea of the lines.
class SerialDeviceHolds {
  public:
    explicit SerialDeviceHolds(std::shared_ptr<TtyIo> io = makeLinuxTtyIo());
    ~SerialDeviceHolds();
    SerialDeviceHolds(const SerialDeviceHolds&) = delete;
    SerialDeviceHolds& operator=(const SerialDeviceHolds&) = delete;

    // Opens the device unless it is held already. A device that cannot be opened is not held;
    // whoever opens it next reports why.
    void hold(const std::string& path);
    bool holds(const std::string& path) const { return fds_.count(path) != 0; }

    // The component's own settings applied to `t`: opening with them changes nothing.
    static void applyComponentSettings(termios& t);

  private:
    std::shared_ptr<TtyIo> io_;
    std::map<std::string, int> fds_;
};

}  // namespace kv
