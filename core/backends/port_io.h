#pragma once

#include <cstdint>
#include <memory>

namespace kv {

// The processor's I/O ports: the only way the direct backend reaches the UART.
class PortIo {
  public:
    virtual ~PortIo() = default;
    virtual std::uint8_t readPort(std::uint16_t port) = 0;               // inb
    virtual void writePort(std::uint16_t port, std::uint8_t value) = 0;  // outb
    // ioperm(first, count, on): 0 or the errno of the refusal.
    virtual int permitPorts(std::uint16_t first, std::uint16_t count, bool on) = 0;
};

// inb/outb/ioperm of this process. Touches real hardware: for the program only.
std::shared_ptr<PortIo> makeHardwarePortIo();

}  // namespace kv
