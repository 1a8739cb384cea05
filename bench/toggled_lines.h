#pragma once

#include <cstdint>
#include <string>

#include "core/uart_registers.h"

namespace kv::bench {

// Status lines that change on every read, so every input's trace takes both characters.
class ToggledLines : public UartRegisters {
  public:
    std::uint8_t readRegister(std::uint16_t) override { return status_ = ~status_ & 0xF0; }
    void writeRegister(std::uint16_t, std::uint8_t) override {}
    std::string description() const override { return "bench"; }

  private:
    std::uint8_t status_ = 0;
};

}  // namespace kv::bench
