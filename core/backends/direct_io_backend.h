#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/backends/capabilities.h"
#include "core/backends/console_guard.h"
#include "core/backends/port_io.h"
#include "core/translate.h"
#include "core/uart_registers.h"
#include "core/uart_shadow.h"

namespace kv {

// What the start-up got when it asked for the UARTs' I/O ports.
struct DirectIoAccess {
    bool granted = false;
    std::shared_ptr<PortIo> io;  // set when granted
    int error = 0;               // errno of the refusal
    // When not granted: why, in the program's words, and what works instead.
    std::string notice;
};

// Asks for the four 8-register UART ranges, then gives up every capability whatever the
// outcome: the port permission stays with the process, nothing else is kept. Must run before
// any thread starts, since threads made earlier do not share the permission. Meant for a binary
// with `setcap cap_sys_rawio+ep`, never a setuid one.
DirectIoAccess acquireDirectIo(std::shared_ptr<PortIo> io, Capabilities& capabilities);
// The same on this process's real ports.
DirectIoAccess acquireDirectIo();

// The UART registers through the processor's I/O ports. Only the four UART ranges are ever
// touched (other addresses read 0xFF, like a floating bus); the console's UART is refused.
class DirectIoBackend final : public UartRegisters {
  public:
    DirectIoBackend(std::shared_ptr<PortIo> io, ConsoleGuard guard);

    std::uint8_t readRegister(std::uint16_t ioPort) override;
    void writeRegister(std::uint16_t ioPort, std::uint8_t value) override;
    std::string description() const override {
        return translate("DirectIoBackend", "Прямой доступ к портам ввода-вывода");
    }
    std::optional<LineFormat> programmedFormat(std::uint16_t base) const override;

    // The driver's input change counters of COM<port>'s device while the driver holds it (see
    // SerialDeviceHolds); none otherwise. The driver's interrupt handler then reads the modem
    // status register too, which clears its change bits: each status read also takes the
    // counters, so that a change whose bit the driver took still marks its glitch.
    using ChangeCountSource = std::function<std::optional<LineCounts>(int port)>;
    void setChangeCountSource(ChangeCountSource source) { countsOf_ = std::move(source); }
    std::optional<LineCounts> lastChangeCounts(std::uint16_t base) const override;
    std::string glitchSourceNote(std::uint16_t base) const override;

  private:
    // What was written to a UART, and the divisor and frame once a divisor was loaded.
    struct Format {
        UartShadow regs;
        bool divisorLoaded = false;
        std::optional<LineFormat> programmed;
    };

    // Throws the refusal when the port belongs to the console's UART; false outside the UARTs.
    bool permitted(std::uint16_t ioPort);

    std::shared_ptr<PortIo> io_;
    ConsoleGuard guard_;
    std::array<std::optional<bool>, 4> console_{};  // the guard's verdict, asked once per UART
    std::array<Format, 4> formats_{};
    ChangeCountSource countsOf_;
    std::array<std::optional<LineCounts>, 4> counts_{};  // as read with the last status read
};

}  // namespace kv
