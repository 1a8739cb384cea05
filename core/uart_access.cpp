/*
 * Carries out the instrument's UART operations as register writes and reads at an offset from the
 * base in the shared state. The base has to be derived from the port number first, since the other
 * operations use whatever it holds. The modem control value is kept in that state too, so a toggle
 * builds on the last value stored there.
 */
#include "core/uart_access.h"

#include <mutex>

#include "core/instrument_lock.h"
#include "core/translate.h"

namespace kv {

UartAccess::UartAccess(InstrumentState& state, UartRegisters& registers, MessageBoxFn messageBox)
    : state_(state), registers_(registers), messageBox_(std::move(messageBox)) {}

void UartAccess::deriveUartBase() {
    if (state_.PortNumber < 1 || state_.PortNumber > UartPortTable.size()) {
        // The box is shown before the lock is taken, so an open box does not hold up other users
        // of the lock.
        if (messageBox_) messageBox_(translate("PortDevices", "Недопустимый номер порта"), "Bug!");
        return;
    }
    const std::lock_guard lock(instrumentLock());
    state_.UartBase = UartPortTable[state_.PortNumber - 1];
}

std::uint8_t UartAccess::readModemStatus() {
    const std::lock_guard lock(instrumentLock());
    return registers_.readRegister(
        static_cast<std::uint16_t>(state_.UartBase + uart::kModemStatus));
}

void UartAccess::writeModemControl(bool output2High, bool output3High) {
    const std::lock_guard lock(instrumentLock());
    // The value is built afresh, so bits outside these three are cleared; output 2 alone gives
    // 0x09.
    std::uint8_t mcr = uart::kMcrOut2;
    if (output2High) mcr |= uart::kMcrDtr;
    if (output3High) mcr |= uart::kMcrRts;
    state_.ModemControl = mcr;
    registers_.writeRegister(static_cast<std::uint16_t>(state_.UartBase + uart::kModemControl),
                             mcr);
}

void UartAccess::toggleModemControl(std::uint8_t mask) {
    const std::lock_guard lock(instrumentLock());
    state_.ModemControl ^= mask;
    registers_.writeRegister(static_cast<std::uint16_t>(state_.UartBase + uart::kModemControl),
                             state_.ModemControl);
}

void UartAccess::programLineFormat(std::uint16_t divisor, std::uint8_t lineControl) {
    const std::lock_guard lock(instrumentLock());
    const std::uint16_t base = state_.UartBase;
    // Opening the latch makes offsets 0 and 1 address the divisor, so this write must come first.
    // A divisor of 384 is then loaded as 1 and 128.
    registers_.writeRegister(static_cast<std::uint16_t>(base + uart::kLineControl),
                             uart::kLcrDivisorLatch);
    registers_.writeRegister(static_cast<std::uint16_t>(base + uart::kDivisorHigh),
                             static_cast<std::uint8_t>(divisor / 256));
    registers_.writeRegister(static_cast<std::uint16_t>(base + uart::kDivisorLow),
                             static_cast<std::uint8_t>(divisor % 256));
    // Sets the frame and, when bit 7 of the value is clear, closes the latch so that offsets 0 and
    // 1 are the ordinary registers again.
    registers_.writeRegister(static_cast<std::uint16_t>(base + uart::kLineControl), lineControl);
}

}  // namespace kv
