#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv {

class LineEventSource;

// How many times each input changed, input 1..4, as the driver counts them (for RI an 8250
// counts only trailing edges). They wrap; differences are taken modulo 2^32.
using LineCounts = std::array<std::uint32_t, 4>;

// The narrow interface every hardware backend implements: one read or one write of a UART
// register, addressed by its absolute I/O port (base + offset), as on a PC's I/O bus.
class UartRegisters {
  public:
    virtual ~UartRegisters() = default;
    virtual std::uint8_t readRegister(std::uint16_t ioPort) = 0;
    virtual void writeRegister(std::uint16_t ioPort, std::uint8_t value) = 0;
    // What the user is told the instrument is working on, e.g. "Симуляция (петля)".
    virtual std::string description() const = 0;
    // Remarks for the user that came up while working (a device without modem lines, say),
    // each once, in the order they came.
    virtual std::vector<std::string> notes() const { return {}; }
    // The user chose the port at this UART base; a backend that gave up on its device tries it
    // again.
    virtual void portChosen(std::uint16_t /*base*/) {}
    // The backend's stream of input changes, when it has one (see core/line_events.h).
    virtual LineEventSource* lineEvents() { return nullptr; }
    // The per-input change counters of the UART at this base as read with its last modem
    // status read, when the backend keeps them.
    virtual std::optional<LineCounts> lastChangeCounts(std::uint16_t /*base*/) const {
        return std::nullopt;
    }
    // True where the RI change bit and counter see every change of RI (USB adapters), not only
    // its trailing edge as on an 8250.
    virtual bool countsEveryRiChange(std::uint16_t /*base*/) const { return false; }
};

// UART register offsets from the base and the bits the instrument uses.
namespace uart {
constexpr std::uint16_t kDivisorLow = 0;
constexpr std::uint16_t kDivisorHigh = 1;
constexpr std::uint16_t kLineControl = 3;
constexpr std::uint16_t kModemControl = 4;
constexpr std::uint16_t kLineStatus = 5;
constexpr std::uint16_t kModemStatus = 6;

constexpr std::uint8_t kLcrDivisorLatch = 0x80;

constexpr std::uint8_t kLsrThrEmpty = 0x20;  // the holding register (the FIFO) is empty
constexpr std::uint8_t kLsrTxEmpty = 0x40;   // and so is the shift register: all sent

constexpr std::uint8_t kMcrDtr = 0x01;
constexpr std::uint8_t kMcrRts = 0x02;
constexpr std::uint8_t kMcrOut1 = 0x04;
constexpr std::uint8_t kMcrOut2 = 0x08;
constexpr std::uint8_t kMcrLoop = 0x10;

constexpr std::uint8_t kMsrDcd = 0x80;  // input 1
constexpr std::uint8_t kMsrRi = 0x40;   // input 4
constexpr std::uint8_t kMsrDsr = 0x20;  // input 2
constexpr std::uint8_t kMsrCts = 0x10;  // input 3
constexpr std::uint8_t kMsrDeltaDcd = 0x08;
constexpr std::uint8_t kMsrTrailingRi = 0x04;
constexpr std::uint8_t kMsrDeltaDsr = 0x02;
constexpr std::uint8_t kMsrDeltaCts = 0x01;
}  // namespace uart

}  // namespace kv
