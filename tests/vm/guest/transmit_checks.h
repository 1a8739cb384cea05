#pragma once

#include "core/uart_registers.h"
#include "generator/serial/driver_channel.h"

namespace kv::vm {

// Output 1 through the generator and the serial component on the guest's COM ports, with the
// UART programmed through the given registers: single trains of several shapes on COM2,
// continuous output on COM3, bursts on COM4, each ended by "Стоп". Needs a QCoreApplication.
void checkSingleTrains(const char* backend, UartRegisters& registers, DeviceResolver devices);
void checkContinuous(const char* backend, UartRegisters& registers, DeviceResolver devices);
void checkBursts(const char* backend, UartRegisters& registers, DeviceResolver devices);

}  // namespace kv::vm
