#include "core/backends/direct_io_backend.h"

#include <cerrno>

#include "core/failure.h"
#include "core/translate.h"
#include "core/uart_access.h"
#include "core/uart_shadow.h"

namespace kv {

namespace {

// The refusal, then the backend that needs no permission.
std::string withInstead(const std::string& refusal) {
    return withArguments(translate("DirectIoBackend",
                                   "%1. Без прямого доступа порт доступен через драйвер: "
                                   "--backend driver"),
                         {refusal});
}

std::string refusalNotice(int error) {
    switch (error) {
        case EPERM:
            return withInstead(translate("DirectIoBackend",
                                         "Прямой доступ к портам ввода-вывода запрещён (у "
                                         "программы нет права cap_sys_rawio, или ядро закрыло "
                                         "доступ, например при Secure Boot)"));
        case ENOSYS:
            return withInstead(
                translate("DirectIoBackend",
                          "Ядро не поддерживает прямой доступ к портам ввода-вывода (ioperm)"));
        default:
            // The system's own text is English: the number instead.
            return withInstead(withArguments(
                translate("DirectIoBackend",
                          "Прямой доступ к портам ввода-вывода недоступен (код ошибки %1)"),
                {std::to_string(error)}));
    }
}

void revokeAll(PortIo& io) {
    for (std::uint16_t base : UartPortTable) io.permitPorts(base, uart::kRegisterCount, false);
}

}  // namespace

DirectIoAccess acquireDirectIo(std::shared_ptr<PortIo> io, Capabilities& capabilities) {
    DirectIoAccess access;
    for (std::uint16_t base : UartPortTable) {
        access.error = io->permitPorts(base, uart::kRegisterCount, true);
        if (access.error != 0) break;
    }
    if (access.error != 0) revokeAll(*io);

    const int dropError = capabilities.dropAll();
    if (access.error != 0) {
        access.notice = refusalNotice(access.error);
    } else if (dropError != 0) {
        // Never run with port access and privileges both.
        revokeAll(*io);
        access.error = dropError;
        access.notice = withInstead(withArguments(
            translate("DirectIoBackend",
                      "Не удалось отказаться от привилегий (код ошибки %1), поэтому прямой "
                      "доступ к портам ввода-вывода отключён"),
            {std::to_string(dropError)}));
    } else {
        access.granted = true;
        access.io = std::move(io);
    }
    return access;
}

DirectIoAccess acquireDirectIo() {
    auto capabilities = makeProcessCapabilities();
    return acquireDirectIo(makeHardwarePortIo(), *capabilities);
}

DirectIoBackend::DirectIoBackend(std::shared_ptr<PortIo> io, ConsoleGuard guard)
    : io_(std::move(io)), guard_(std::move(guard)) {}

bool DirectIoBackend::permitted(std::uint16_t ioPort) {
    const std::optional<UartRegisterAddress> at = uartRegisterAt(ioPort);
    if (!at) return false;
    const std::uint16_t base = UartPortTable[at->uart];
    if (!console_[at->uart]) console_[at->uart] = guard_.isConsoleIoBase(base);
    if (*console_[at->uart])
        throw Failure(consoleRefusalText(static_cast<int>(at->uart) + 1, ioBaseText(base)));
    return true;
}

std::optional<LineFormat> DirectIoBackend::programmedFormat(std::uint16_t base) const {
    const std::optional<UartRegisterAddress> at = uartRegisterAt(base);
    if (!at || at->offset != 0) return std::nullopt;
    return formats_[at->uart].programmed;
}

std::uint8_t DirectIoBackend::readRegister(std::uint16_t ioPort) {
    if (!permitted(ioPort)) return uart::kFloatingBus;
    const std::uint8_t value = io_->readPort(ioPort);
    const UartRegisterAddress at = *uartRegisterAt(ioPort);
    if (at.offset == uart::kModemStatus && countsOf_)
        counts_[at.uart] = countsOf_(static_cast<int>(at.uart) + 1);
    return value;
}

std::optional<LineCounts> DirectIoBackend::lastChangeCounts(std::uint16_t base) const {
    const std::optional<UartRegisterAddress> at = uartRegisterAt(base);
    if (!at || at->offset != 0) return std::nullopt;
    return counts_[at->uart];
}

std::string DirectIoBackend::glitchSourceNote(std::uint16_t base) const {
    if (!lastChangeCounts(base)) return {};
    return translate("DirectIoBackend",
                     "сбои короче такта — по счётчикам изменений драйвера: его обработчик "
                     "прерываний сам читает регистр состояния модема (пока выход 1 передаёт и при "
                     "изменении входов) и сбрасывает биты изменений раньше анализатора");
}

void DirectIoBackend::writeRegister(std::uint16_t ioPort, std::uint8_t value) {
    if (!permitted(ioPort)) return;
    io_->writePort(ioPort, value);
    // The divisor and frame as written, for whoever needs to know how the line runs.
    const UartRegisterAddress at = *uartRegisterAt(ioPort);
    Format& f = formats_[at.uart];
    switch (f.regs.write(at.offset, value)) {
        case UartShadow::WriteEffect::DivisorByte:
            f.divisorLoaded = true;
            break;
        case UartShadow::WriteEffect::LatchClosed:
            if (f.divisorLoaded || f.programmed)
                f.programmed = LineFormat{f.regs.divisorLatch(), f.regs.lineControl()};
            break;
        default:
            break;
    }
}

}  // namespace kv
