#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kv {

// An I/O port of one of the UARTs in the port table: which UART (0..3) and which register.
struct UartRegisterAddress {
    std::size_t uart = 0;
    std::uint16_t offset = 0;
};

// The UART and register at an I/O port; none outside the port table's UARTs.
std::optional<UartRegisterAddress> uartRegisterAt(std::uint16_t ioPort);

// The registers a UART keeps as they were written: the divisor latch, interrupt enable, line
// control, modem control and scratch, with the latch's bit deciding what offsets 0 and 1 are.
// A backend keeps one per UART and handles the rest (received data, interrupt identification,
// line and modem status) and what a write sets going, as the write reports it.
class UartShadow {
  public:
    enum class WriteEffect {
        None,
        DataByte,     // a byte for the transmitter
        DivisorByte,  // a byte of the divisor latch
        LatchClosed,  // a line control write with the latch bit clear: divisor and frame apply
    };

    // A read of offsets 0, 1, 3, 4 or 7: nothing is ever received, so the data register reads 0.
    // Other offsets read 0 here; the backend answers them.
    std::uint8_t read(std::uint16_t offset) const;
    // Writes to the interrupt identification/FIFO control, line status and modem status
    // registers are taken by none of the registers kept.
    WriteEffect write(std::uint16_t offset, std::uint8_t value);

    bool latchOpen() const;
    std::uint16_t divisorLatch() const { return static_cast<std::uint16_t>(dlm_ << 8 | dll_); }
    std::uint8_t interruptEnable() const { return ier_; }
    std::uint8_t lineControl() const { return lcr_; }
    std::uint8_t modemControl() const { return mcr_; }

  private:
    std::uint8_t dll_ = 0, dlm_ = 0, ier_ = 0, lcr_ = 0, mcr_ = 0, scr_ = 0;
};

}  // namespace kv
