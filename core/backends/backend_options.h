#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/backends/direct_io_backend.h"
#include "core/backends/port_devices.h"
#include "core/backends/simulated_uart.h"
#include "core/backends/tty_io.h"
#include "core/clock.h"
#include "core/uart_registers.h"

namespace kv {

enum class BackendKind { Automatic, Simulated, Driver, Direct };
enum class SimInputs { Loopback, Demo };

// How the instrument reaches its port, as the command line asked (app/ reads the words).
struct BackendOptions {
    BackendKind backend = BackendKind::Automatic;
    SimInputs simInputs = SimInputs::Loopback;
    PortDevices devices;
};

// A value the user gave, as messages echo it: its first 60 characters, then "…", so that a
// value of 100,000 characters is not repeated whole.
std::string echoedValue(const std::string& value);
// A message with each «…» in it echoed so, for texts made where the value's length was not
// looked at (a file name, a pattern step).
std::string withEchoesShortened(const std::string& message);
// The --backend value that names a kind: "auto", "sim", "driver", "direct".
std::string backendKindName(BackendKind kind);

// Where the factory looks; tests point it at fake trees and fake devices.
struct BackendEnvironment {
    std::string sysfsRoot = "/sys";
    // What main() got from acquireDirectIo() before any thread started; null when it did not
    // ask.
    const DirectIoAccess* directIo = nullptr;
    std::shared_ptr<TtyIo> ttyIo;  // null: the system's
};

struct Backend {
    std::unique_ptr<UartRegisters> registers;
    BackendKind kind = BackendKind::Simulated;  // the one in use, never automatic
    std::string label;                          // for the status bar
    std::string notice;                         // what the user should know at start; empty if none
    SimulatedUart* simulation = nullptr;        // the registers, when simulated
    // auto found no usable port and took the simulation: each front end says so in its way.
    bool simulatedForWantOfPorts = false;
};

// auto takes the serial driver when at least one COM device is a usable UART that is not the
// console (decided from sysfs and the file system, no device is opened), otherwise the
// simulation; it never takes direct port access. Only auto chooses: a backend asked for by name
// is that one or a failure, so direct whose access was not granted fails with the reason.
Backend makeBackend(const BackendOptions& options, const Clock& clock,
                    const BackendEnvironment& environment = {});

}  // namespace kv
