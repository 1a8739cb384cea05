#pragma once

#include <sys/io.h>

#include "core/uart_registers.h"

namespace kv::vm {

// Register access by plain in/out instructions; the process must hold ioperm for the ports.
class RawPortRegisters final : public UartRegisters {
  public:
    std::uint8_t readRegister(std::uint16_t ioPort) override { return inb(ioPort); }
    void writeRegister(std::uint16_t ioPort, std::uint8_t value) override { outb(value, ioPort); }
    std::string description() const override { return "raw ports"; }
};

}  // namespace kv::vm
