#pragma once

#include "core/backends/port_devices.h"
#include "core/uart_registers.h"

namespace kv::vm {

// Output 1 through the generator and the serial component on the guest's COM ports, with the
// UART programmed through the given registers: single trains of several shapes on COM2,
// continuous output on COM3, bursts on COM4, each ended by "Стоп". Needs a QCoreApplication.
void checkSingleTrains(const char* backend, UartRegisters& registers, const PortDevices& devices);
// Output 1 started on a driver backend that has not opened COM2 yet (no analyzer tick read it).
void checkUntouchedDriverStart(UartRegisters& registers, const PortDevices& devices);
void checkContinuous(const char* backend, UartRegisters& registers, const PortDevices& devices);
void checkBursts(const char* backend, UartRegisters& registers, const PortDevices& devices);

}  // namespace kv::vm
