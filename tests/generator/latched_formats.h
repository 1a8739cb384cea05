#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/uart_registers.h"
#include "generator/serial/simulated_channel.h"

namespace kv::test {

// The registers a simulated channel takes its frame format from: line control and the divisor
// latch of each UART, loaded as ProgramLineFormat loads them.
struct LatchedFormats : UartRegisters {
    std::map<std::uint16_t, std::uint8_t> lineControl, low, high;
    std::uint8_t readRegister(std::uint16_t) override { return 0; }
    void writeRegister(std::uint16_t port, std::uint8_t value) override {
        const std::uint16_t base = port & ~7u;
        const bool latch = (lineControl[base] & 0x80) != 0;
        switch (port & 7u) {
            case 0:
                if (latch) low[base] = value;
                break;
            case 1:
                if (latch) high[base] = value;
                break;
            case 3:
                lineControl[base] = value;
                break;
        }
    }
    std::string description() const override { return "latched"; }
    SimLineFormat format(std::uint16_t base) {
        return {static_cast<std::uint32_t>(high[base] * 256 + low[base]),
                static_cast<std::uint8_t>(lineControl[base] & 0x7F)};
    }
};

}  // namespace kv::test
