#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/instrument_state.h"
#include "core/uart_registers.h"

namespace kv {

// COM1..COM4 to their UART I/O bases.
constexpr std::array<std::uint16_t, 4> UartPortTable{0x3F8, 0x2F8, 0x3E8, 0x2E8};

// A plain message box (text, caption) with an OK button; the caller goes on after it.
using MessageBoxFn = std::function<void(const std::string& text, const std::string& caption)>;

// The register operations of the instrument, each an exact sequence of reads and writes on the
// UART of the selected port. Each holds the instrument lock (core/instrument_lock.h) while it
// runs: the sampling thread and the GUI thread share the backend.
class UartAccess {
  public:
    UartAccess(InstrumentState& state, UartRegisters& registers, MessageBoxFn messageBox);

    // UartBase := UartPortTable[PortNumber]; an invalid port number shows the "Bug!" box and
    // leaves UartBase as it was.
    void deriveUartBase();
    std::uint8_t readModemStatus();
    // ModemControl := OUT2 | DTR (output 2 high) | RTS (output 3 high), then written.
    void writeModemControl(bool output2High, bool output3High);
    // ModemControl ^= mask, then written; never reads the register.
    void toggleModemControl(std::uint8_t mask);
    void programLineFormat(std::uint16_t divisor, std::uint8_t lineControl);

    UartRegisters& registers() { return registers_; }
    InstrumentState& state() { return state_; }

  private:
    InstrumentState& state_;
    UartRegisters& registers_;
    MessageBoxFn messageBox_;
};

}  // namespace kv
