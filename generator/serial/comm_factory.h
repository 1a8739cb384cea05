#pragma once

#include <functional>
#include <memory>

#include "core/backends/console_guard.h"
#include "core/backends/port_devices.h"
#include "core/backends/sim_transmitter.h"
#include "core/backends/simulated_uart.h"
#include "core/clock.h"
#include "generator/serial/driver_channel.h"
#include "generator/serial/hg_comm.h"
#include "generator/serial/scheduler.h"

namespace kv {

// The serial component on the simulated backend: COM<n> is the transmit line of the simulated
// UART at UartPortTable[n - 1] in `lines`, sent in the divisor and line control that UART was
// programmed with. Everything passed in must outlive the component.
std::unique_ptr<ThgComm> makeSimulatedComm(SimulatedUart& uart, SimTransmitLines& lines,
                                           const Clock& clock, Scheduler& scheduler);

// The serial component over the system's serial driver: COM<n> is devices.devicePath(n), and
// the system console is refused before anything is opened. `devices` and `guard` must outlive
// the component; a remapping made later applies from the next open.
// `held`, when given, yields COM<n>'s device as the register backend holds it open: the
// component shares that open instead of opening the device again (each open of a tty raises
// DTR and RTS), and failures name what is wrong with the device as the backend sees it.
// `formatOf(n)`, when given, tells how COM<n>'s UART is programmed, so that the transmit-empty
// event never comes before the line could have sent the bytes.
std::unique_ptr<ThgComm> makeDriverComm(const PortDevices& devices, const ConsoleGuard& guard,
                                        HeldDeviceSource held = {}, LineFormatSource formatOf = {});

}  // namespace kv
