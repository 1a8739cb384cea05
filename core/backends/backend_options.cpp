/*
 * Turns the chosen kind of port access into one set of UART registers, and shortens long quoted
 * values in messages. makeBackend settles the automatic choice first, then builds the direct,
 * driver or simulated registers and takes the label from what it built. One ConsoleGuard serves
 * the port search and both hardware paths. Direct access without a grant ends in a thrown Failure,
 * before any registers exist.
 */
#include "core/backends/backend_options.h"

#include "core/backends/console_guard.h"
#include "core/backends/demo_inputs.h"
#include "core/backends/serial_device_detection.h"
#include "core/backends/serial_driver_backend.h"
#include "core/failure.h"
#include "core/translate.h"

namespace kv {

namespace {

[[noreturn]] void fail(const std::string& message) {
    throw Failure(message);
}

}  // namespace

std::string echoedValue(const std::string& value) {
    constexpr std::size_t kShown = 60;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A character starts at every byte that is not a UTF-8 continuation byte.
        if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) continue;
        // The count is compared before it goes up, so exactly 60 characters pass whole and the cut
        // falls where the 61st starts. With 61 two-byte letters that is i = 120: 120 bytes are
        // kept and no letter is split.
        if (characters++ == kShown) return value.substr(0, i) + "…";
    }
    return value;
}

std::string withEchoesShortened(const std::string& message) {
    const std::string open = "«", close = "»";
    std::string text;
    std::size_t at = 0;
    for (;;) {
        const std::size_t from = message.find(open, at);
        const std::size_t to =
            from == std::string::npos ? std::string::npos : message.find(close, from + open.size());
        // The one way out of the loop: no opening quote is left, or the last one is never closed.
        // Either way the rest of the message is kept at full length.
        if (to == std::string::npos) return text + message.substr(at);
        text += message.substr(at, from + open.size() - at) +
                echoedValue(message.substr(from + open.size(), to - from - open.size())) + close;
        at = to + close.size();
    }
}

std::string backendKindName(BackendKind kind) {
    switch (kind) {
        case BackendKind::Automatic:
            return "auto";
        case BackendKind::Simulated:
            return "sim";
        case BackendKind::Driver:
            return "driver";
        case BackendKind::Direct:
            return "direct";
    }
    return {};
}

Backend makeBackend(const BackendOptions& options, const Clock& clock,
                    const BackendEnvironment& environment) {
    const ConsoleGuard guard(environment.sysfsRoot);
    Backend backend;

    BackendKind kind = options.backend;
    if (kind == BackendKind::Automatic) {
        const bool none = usableSerialPorts(options.devices, guard).empty();
        kind = none ? BackendKind::Simulated : BackendKind::Driver;
        backend.simulatedForWantOfPorts = none;
    }
    if (kind == BackendKind::Direct) {
        const DirectIoAccess* access = environment.directIo;
        if (!access || !access->granted)
            fail(access ? access->notice
                        : translate("BackendOptions",
                                    "Прямой доступ к портам ввода-вывода не был запрошен при "
                                    "запуске"));
        backend.registers = std::make_unique<DirectIoBackend>(access->io, guard);
    }
    if (kind == BackendKind::Driver) {
        auto io = environment.ttyIo ? environment.ttyIo : makeLinuxTtyIo();
        backend.registers = std::make_unique<SerialDriverBackend>(options.devices, guard, io);
    } else if (kind == BackendKind::Simulated) {
        auto uart = std::make_unique<SimulatedUart>(clock);
        uart->setAccessLogLimit(0);  // a log for tests
        if (options.simInputs == SimInputs::Demo) applyDemoInputs(*uart);
        // Taken before the move, which leaves uart null. The pointer holds as long as registers
        // owns the object, even when the Backend itself is moved.
        backend.simulation = uart.get();
        backend.registers = std::move(uart);
    }
    backend.kind = kind;
    backend.label = backend.registers->description();
    return backend;
}

}  // namespace kv
