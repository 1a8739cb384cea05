#pragma once

#include "core/backends/port_devices.h"
#include "core/uart_registers.h"
#include "generator/serial/hg_comm.h"

namespace kv::vm {

// Output 1 through the generator and the serial component on the guest's COM ports, with the
// UART programmed through the given registers: single trains of several shapes on COM2,
// continuous output on COM3, bursts on COM4, each ended by "Стоп". Needs a QCoreApplication.
void checkSingleTrains(const char* backend, UartRegisters& registers, ThgComm& comm,
                       const PortDevices& devices);
// Output 1 started before anything else touched COM2 on the driver backend.
void checkUntouchedDriverStart(UartRegisters& registers, ThgComm& comm, const PortDevices& devices);
void checkContinuous(const char* backend, UartRegisters& registers, ThgComm& comm,
                     const PortDevices& devices);
void checkBursts(const char* backend, UartRegisters& registers, ThgComm& comm,
                 const PortDevices& devices);
// A single train on COM2, "Стоп", and another single train (run by a user without privileges).
void checkTrainAgainAfterStop(const char* backend, UartRegisters& registers, ThgComm& comm,
                              const PortDevices& devices);

}  // namespace kv::vm
