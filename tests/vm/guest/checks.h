#pragma once

#include <cstdint>
#include <functional>

#include "core/uart_registers.h"
#include "generator/serial/hg_comm.h"

namespace kv::vm {

// Lines of the modem control register the backend leaves to the driver (OUT1, OUT2): set
// behind its back, so that every status input can be driven in loopback. Null when the
// backend sets them itself.
using OwnedLinesSetter = std::function<void(std::uint16_t modemControlPort, std::uint8_t bits)>;

// The register operations' exact sequences on COM<port>.
void checkRegisterSequences(const char* backend, UartRegisters& registers, int port);
// DTR, RTS, OUT1, OUT2 in the UART's loopback mode, read back as status and as the analyzer's
// inputs.
void checkLoopbackInputs(const char* backend, UartRegisters& registers, int port,
                         const OwnedLinesSetter& ownedLines = {});
// Divisors and frame formats reaching the UART through the serial driver.
void checkDriverFormats(UartRegisters& registers, int port);
// Level writes and toggles through the serial driver, one step each: each changes the lines
// with one write of the modem control register.
void checkOneChangePerOperation(UartRegisters& registers, int port);
// DTR toggled in loopback at known times: how late a 1 ms sampler and the line event watcher
// of the driver backend see each change.
void checkEdgeTiming(UartRegisters& registers, int port);
// COM1 is the guest's console: every register operation on it is refused.
void checkConsoleRefused(const char* backend, UartRegisters& registers);
// The serial component refuses to open the console.
void checkConsoleCommRefused(ThgComm& comm);

}  // namespace kv::vm
