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

// A divisor latch and line control value as loaded into a UART (a latch of 0 divides by 65536).
struct LineFormat {
    std::uint32_t divisor = 12;
    std::uint8_t lineControl = 0x03;
    bool operator==(const LineFormat&) const = default;
};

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
    // Where another reader may take the change bits of this UART's status before the backend
    // reads them, so that its glitch marks rest on the driver's counters: what a sweep's
    // resolution says of it. Empty where the backend's own reads see every change bit.
    virtual std::string glitchSourceNote(std::uint16_t /*base*/) const { return {}; }
    // The divisor and frame the UART at this base was last programmed with (a divisor load
    // closed by a line control write), when the backend knows them.
    virtual std::optional<LineFormat> programmedFormat(std::uint16_t /*base*/) const {
        return std::nullopt;
    }
};

// The 8250-family UART: register offsets from the base and the bits the instrument and its
// backends use, each named once.
namespace uart {
constexpr std::uint16_t kData = 0;             // transmit holding register on write
constexpr std::uint16_t kInterruptEnable = 1;  // IER
constexpr std::uint16_t kDivisorLow = 0;       // the same two offsets while the latch is open
constexpr std::uint16_t kDivisorHigh = 1;
constexpr std::uint16_t kInterruptId = 2;  // IIR on read, FIFO control (FCR) on write
constexpr std::uint16_t kFifoControl = 2;
constexpr std::uint16_t kLineControl = 3;
constexpr std::uint16_t kModemControl = 4;
constexpr std::uint16_t kLineStatus = 5;
constexpr std::uint16_t kModemStatus = 6;
constexpr std::uint16_t kScratch = 7;
constexpr std::uint16_t kRegisterCount = 8;

// What a read of an I/O port with no device behind it gives.
constexpr std::uint8_t kFloatingBus = 0xFF;

constexpr std::uint8_t kLcrWordLength = 0x03;   // 5 + this many data bits
constexpr std::uint8_t kLcrTwoStopBits = 0x04;  // 1.5 with five data bits
constexpr std::uint8_t kLcrParityEnable = 0x08;
constexpr std::uint8_t kLcrEvenParity = 0x10;
constexpr std::uint8_t kLcrStickParity = 0x20;  // 1 (mark) with even clear, 0 (space) with it set
constexpr std::uint8_t kLcrBreak = 0x40;
constexpr std::uint8_t kLcrDivisorLatch = 0x80;
constexpr std::uint8_t kLcrFrame =
    kLcrWordLength | kLcrTwoStopBits | kLcrParityEnable | kLcrEvenParity | kLcrStickParity;

constexpr std::uint8_t kIerThrEmpty = 0x02;
constexpr std::uint8_t kIerModemStatus = 0x08;
constexpr std::uint8_t kIerWritable = 0x0F;  // the four interrupt sources of an 8250

constexpr std::uint8_t kIirNone = 0x01;  // no interrupt pending
constexpr std::uint8_t kIirThrEmpty = 0x02;
constexpr std::uint8_t kIirModemStatus = 0x00;

constexpr std::uint8_t kLsrThrEmpty = 0x20;  // the holding register (the FIFO) is empty
constexpr std::uint8_t kLsrTxEmpty = 0x40;   // and so is the shift register: all sent
constexpr std::uint8_t kLsrIdle = kLsrThrEmpty | kLsrTxEmpty;

constexpr std::uint8_t kMcrDtr = 0x01;
constexpr std::uint8_t kMcrRts = 0x02;
constexpr std::uint8_t kMcrOut1 = 0x04;
constexpr std::uint8_t kMcrOut2 = 0x08;
constexpr std::uint8_t kMcrLoop = 0x10;
constexpr std::uint8_t kMcrWritable = kMcrDtr | kMcrRts | kMcrOut1 | kMcrOut2 | kMcrLoop;

constexpr std::uint8_t kMsrDcd = 0x80;  // input 1
constexpr std::uint8_t kMsrRi = 0x40;   // input 4
constexpr std::uint8_t kMsrDsr = 0x20;  // input 2
constexpr std::uint8_t kMsrCts = 0x10;  // input 3
constexpr std::uint8_t kMsrInputs = kMsrDcd | kMsrRi | kMsrDsr | kMsrCts;
constexpr std::uint8_t kMsrDeltaDcd = 0x08;
constexpr std::uint8_t kMsrTrailingRi = 0x04;
constexpr std::uint8_t kMsrDeltaDsr = 0x02;
constexpr std::uint8_t kMsrDeltaCts = 0x01;
}  // namespace uart

}  // namespace kv
