/*
 * Hooks two callbacks into the UART: one derives the line status bits from the transmit line's
 * timeline at the moment of the read, the other passes format changes on to that line.
 */
#include "core/backends/sim_line_status.h"

namespace kv {

void attachTransmitLines(SimulatedUart& uart, SimTransmitLines& lines) {
    const Clock& clock = uart.clock();
    uart.setTransmitterStatus([&lines, &clock](std::uint16_t base) -> std::uint8_t {
        const SimTransmitter* line = lines.find(base);
        // A base without a line has sent nothing; find() does not create one, unlike line().
        if (line == nullptr) return uart::kLsrThrEmpty | uart::kLsrTxEmpty;
        const std::int64_t now = clock.nowNs();
        std::uint8_t status = 0;
        if (now >= line->lastFrameStartNs()) status |= uart::kLsrThrEmpty;
        if (!line->busyAt(now)) status |= uart::kLsrTxEmpty;
        return status;
    });
    uart.setFormatListener(
        [&lines, &clock](std::uint16_t base, std::uint16_t divisor, std::uint8_t lineControl) {
            lines.line(base).setFormat(clock.nowNs(), divisor, lineControl);
        });
}

}  // namespace kv
