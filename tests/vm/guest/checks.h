#pragma once

#include "core/uart_registers.h"

namespace kv::vm {

// Register sequences and loopback modem lines on COM2..COM4 through the given registers.
void checkRegisterSequences(const char* backend, UartRegisters& registers, int port);
void checkLoopbackInputs(const char* backend, UartRegisters& registers, int port);

}  // namespace kv::vm
