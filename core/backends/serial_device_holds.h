#pragma once

#include <termios.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/backends/tty_io.h"
#include "core/uart_registers.h"

namespace kv {

// Descriptors kept open on serial devices until the program ends, for direct register access:
// the serial component still sends through the driver (only it owns the transmitter), but it
// shares the open held here instead of opening the device itself.
// - Only the first open reaches the tty: every open of a tty raises DTR and RTS, which the
//   instrument sets in the modem control register itself.
// - The component's close is never the device's last close: after that the kernel shuts the
//   UART down and clears its modem control register.
//
// A held device is given the settings the component opens it with (9600 bit/s, 8N1, raw, no
// flow control), so that the component's open changes nothing: on a change the driver
// reprograms the UART, and an 8250 driver then rewrites the modem control register from its own
// idea of the lines.
//
// The driver is also made to count every change of the inputs on a held device: while it
// transmits, its interrupt handler reads the modem status register, which clears the change
// bits before the instrument's read can see them; its counters keep what they showed.
class SerialDeviceHolds {
  public:
    explicit SerialDeviceHolds(std::shared_ptr<TtyIo> io = makeLinuxTtyIo());
    ~SerialDeviceHolds();
    SerialDeviceHolds(const SerialDeviceHolds&) = delete;
    SerialDeviceHolds& operator=(const SerialDeviceHolds&) = delete;

    // A descriptor of the caller's own on COM<port>'s device at `path`, sharing the held open
    // (made first if need be); the caller closes it. The first open raises DTR and RTS: the
    // lines that were low before it (`highBefore` holds TIOCM_DTR and TIOCM_RTS for those that
    // were high) are put back low at once. A device that cannot be held fails with a text that
    // names the port, the device and why, and is not held.
    int share(int port, const std::string& path, int highBefore);
    bool holds(const std::string& path) const { return fds_.count(path) != 0; }

    // The driver's input change counters of the device held at `path`; none when it is not held
    // or its driver keeps none.
    std::optional<LineCounts> changeCounts(const std::string& path);

    // The component's own settings applied to `t`: opening with them changes nothing.
    static void applyComponentSettings(termios& t);

  private:
    int hold(int port, const std::string& path, int highBefore);

    std::shared_ptr<TtyIo> io_;
    std::map<std::string, int> fds_;
};

}  // namespace kv
