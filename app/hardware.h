#pragma once

#include <memory>
#include <string>

#include "core/backends/backend_options.h"
#include "core/backends/console_guard.h"
#include "core/backends/serial_device_holds.h"
#include "core/backends/sim_transmitter.h"
#include "core/clock.h"
#include "generator/serial/hg_comm.h"
#include "generator/serial/qt_scheduler.h"

namespace kv {

// Everything the instrument works on: the UART registers of the chosen backend and the serial
// component that goes with it (the simulated transmit line, or the system's serial driver).
struct Hardware {
    Backend backend;
    PortDevices devices;
    ConsoleGuard guard;
    SimTransmitLines lines;
    std::unique_ptr<QtScheduler> scheduler;
    // With direct register access: the devices the component has used, held open and shared
    // with it (declared before the component, so it closes them last).
    SerialDeviceHolds holds;
    std::unique_ptr<ThgComm> comm;
};

// Needs the GUI application to exist (the serial component's events run on its thread).
std::unique_ptr<Hardware> makeHardware(const BackendOptions& options, const Clock& clock,
                                       const DirectIoAccess* directIo);

}  // namespace kv
