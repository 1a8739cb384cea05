#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/line_events.h"
#include "core/uart_registers.h"
#include "core/uart_shadow.h"

namespace kv {

// Four 8250-family UARTs at the PC's COM bases, as registers only. The modem status inputs of
// each UART come, in this order of precedence, from its own loopback mode (modem control bit 4),
// from a scripted input pattern, from the external loopback plug, or are all low. Like an 8250,
// each UART latches the change bits of its inputs between two status reads and, like the Linux
// serial driver, counts every change of each input (RI: its trailing edges only).
class SimulatedUart final : public UartRegisters, public LineEventSource {
  public:
    // The four input lines (DCD 0x80, RI 0x40, DSR 0x20, CTS 0x10) at a moment in time.
    using InputScript = std::function<std::uint8_t(std::int64_t nowNs)>;
    // From timeNs on, the inputs are `lines`.
    struct InputEdge {
        std::int64_t timeNs = 0;
        std::uint8_t lines = 0;
    };

    struct Access {
        char op;  // 'r' or 'w'
        std::uint16_t port;
        std::uint8_t value;  // the value read or written
        bool operator==(const Access&) const = default;
    };

    explicit SimulatedUart(const Clock& clock);

    std::uint8_t readRegister(std::uint16_t ioPort) override;
    void writeRegister(std::uint16_t ioPort, std::uint8_t value) override;
    std::string description() const override;

    // An empty script removes the pattern, so the plug (or nothing) drives the inputs again.
    void setInputScript(std::uint16_t base, InputScript script);
    void setInputLines(std::uint16_t base, std::uint8_t lines);
    // Inputs scripted as edges at exact times, in time order: `initial` before the first one.
    // Unlike a script function, every edge counts, however short the pulse between two reads:
    // it leaves its change bits and counts, and is an event with its own time.
    void setInputEdges(std::uint16_t base, std::uint8_t initial, std::vector<InputEdge> edges);
    // The plug joins DTR to DSR and DCD, RTS to CTS and RI; it is fitted at start.
    void setLoopbackPlug(bool fitted);

    // The divisor latch, line control and modem control as last written (0 for a foreign base).
    std::uint16_t divisor(std::uint16_t base) const;
    std::uint8_t lineControl(std::uint16_t base) const;
    std::uint8_t modemControl(std::uint16_t base) const;

    // Every access in order, stray ports included. Only the most recent accesses are kept, so
    // a long run at a fast clock cannot grow it without bound; 0 keeps none (the program's
    // simulation, which nobody reads it in).
    const std::vector<Access>& accessLog() const { return log_; }
    void clearAccessLog() { log_.clear(); }
    void setAccessLogLimit(std::size_t entries);

    const Clock& clock() const { return clock_; }

    LineEventSource* lineEvents() override { return this; }
    std::optional<LineCounts> lastChangeCounts(std::uint16_t base) const override;

    // Line events: every change of the watched UART's inputs at the time it happens (a scripted
    // edge at its own time, a change through the plug or the loopback at the register write).
    void startLineEvents(std::uint16_t base) override;
    void stopLineEvents() override;
    // Gathers the changes due by now, then hands them over.
    std::size_t takeLineEvents(std::vector<LineEvent>& out) override;
    LineEventStatus lineEventStatus() const override;
    // The two halves of takeLineEvents, for a producer and a consumer on two threads: the
    // producer gathers (and must be the only thread touching this UART), the consumer takes.
    void gatherLineEvents();
    std::size_t drainLineEvents(std::vector<LineEvent>& out) { return events_.takeAll(out); }

    // Hooks for a model of the transmit line. The format listener hears every line control
    // write that closes the divisor latch (the moment a divisor and frame take effect). The
    // transmitter status gives the line status bits 0x20 (holding register empty) and 0x40
    // (everything sent); without it both read as set.
    using FormatListener =
        std::function<void(std::uint16_t base, std::uint16_t divisor, std::uint8_t lineControl)>;
    using TransmitterStatus = std::function<std::uint8_t(std::uint16_t base)>;
    void setFormatListener(FormatListener listener) { formatListener_ = std::move(listener); }
    void setTransmitterStatus(TransmitterStatus status) { transmitterStatus_ = std::move(status); }

  private:
    struct Uart {
        UartShadow regs;
        InputScript script;
        std::vector<InputEdge> edges;  // an edge script, when not empty
        std::size_t nextEdge = 0;
        std::uint8_t edgeLines = 0;  // the edge script's lines as of the last look
        std::uint8_t lastLines = 0;  // the inputs as last looked at
        std::uint8_t deltas = 0;     // change bits gathered since the last status read
        LineCounts counts{};         // every change so far
        LineCounts countsAtRead{};   // as of the last status read
    };

    Uart* find(std::uint16_t ioPort, std::uint16_t& offset);
    const Uart* findBase(std::uint16_t base) const;
    std::uint8_t inputLines(const Uart& u) const;
    // Notes every change of the inputs since the last look in the change bits. Called on each
    // status read and whenever something that drives the inputs changes, so that a change
    // undone before the next read still leaves its mark, as on a real UART.
    void observe(Uart& u);
    void observeAll();
    // The inputs became `lines` at timeNs.
    void seen(Uart& u, std::int64_t timeNs, std::uint8_t lines);
    std::uint16_t baseOf(const Uart& u) const;
    std::uint8_t read(Uart& u, std::uint16_t offset);
    void write(Uart& u, std::uint16_t offset, std::uint8_t value);
    void logAccess(char op, std::uint16_t port, std::uint8_t value);

    const Clock& clock_;
    std::array<Uart, 4> uarts_{};
    bool plug_ = true;
    std::vector<Access> log_;
    std::size_t logLimit_ = std::size_t{1} << 16;
    FormatListener formatListener_;
    TransmitterStatus transmitterStatus_;
    int watched_ = -1;  // the UART whose changes go into events_
    LineEventQueue events_;
};

}  // namespace kv
