/*
 * Maps an I/O port to a UART and register offset, and remembers what was last written to a UART's
 * plain registers. The latch bit in the stored line control value is tested on each access to
 * offsets 0 and 1, so it must be set before divisor bytes are written and cleared again before
 * data goes out.
 */
#include "core/uart_shadow.h"

#include "core/uart_access.h"
#include "core/uart_registers.h"

namespace kv {

std::optional<UartRegisterAddress> uartRegisterAt(std::uint16_t ioPort) {
    for (std::size_t i = 0; i < UartPortTable.size(); ++i) {
        const std::uint16_t base = UartPortTable[i];
        // The sum is computed in at least int width, so a base near 65535 cannot wrap around.
        if (ioPort >= base && ioPort < base + uart::kRegisterCount)
            return UartRegisterAddress{i, static_cast<std::uint16_t>(ioPort - base)};
    }
    return std::nullopt;
}

bool UartShadow::latchOpen() const {
    return (lcr_ & uart::kLcrDivisorLatch) != 0;
}

std::uint8_t UartShadow::read(std::uint16_t offset) const {
    switch (offset) {
        case uart::kData:
            return latchOpen() ? dll_ : 0;
        case uart::kInterruptEnable:
            return latchOpen() ? dlm_ : ier_;
        case uart::kLineControl:
            return lcr_;
        case uart::kModemControl:
            return mcr_;
        case uart::kScratch:
            return scr_;
        default:
            return 0;
    }
}

UartShadow::WriteEffect UartShadow::write(std::uint16_t offset, std::uint8_t value) {
    switch (offset) {
        case uart::kData:
            // A data byte is only reported, not stored.
            if (!latchOpen()) return WriteEffect::DataByte;
            dll_ = value;
            return WriteEffect::DivisorByte;
        case uart::kInterruptEnable:
            if (!latchOpen()) {
                ier_ = value & uart::kIerWritable;
                return WriteEffect::None;
            }
            dlm_ = value;
            return WriteEffect::DivisorByte;
        case uart::kLineControl:
            // Stored before the test, so latchOpen() sees the new value; a write that finds the
            // latch already closed still reports LatchClosed.
            lcr_ = value;
            return latchOpen() ? WriteEffect::None : WriteEffect::LatchClosed;
        case uart::kModemControl:
            mcr_ = value & uart::kMcrWritable;
            return WriteEffect::None;
        case uart::kScratch:
            scr_ = value;
            return WriteEffect::None;
        default:
            return WriteEffect::None;
    }
}

}  // namespace kv
