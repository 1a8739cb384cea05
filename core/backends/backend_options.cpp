#include "core/backends/backend_options.h"

#include <algorithm>

#include "core/backends/console_guard.h"
#include "core/backends/demo_inputs.h"
#include "core/backends/serial_device_detection.h"
#include "core/backends/serial_driver_backend.h"
#include "core/failure.h"

namespace kv {

namespace {

const std::string kBackendValues = "допустимы auto, sim, driver, direct";
const std::string kSimInputValues = "допустимы loopback, demo";
const std::string kComForm =
    "Параметр --com ожидает N=устройство, где N от 1 до 4, например --com 2=/dev/ttyUSB0";

[[noreturn]] void fail(const std::string& message) {
    throw Failure(message);
}

BackendKind backendKind(const std::string& value) {
    for (BackendKind kind :
         {BackendKind::Automatic, BackendKind::Simulated, BackendKind::Driver, BackendKind::Direct})
        if (value == backendKindName(kind)) return kind;
    fail("Неизвестный способ доступа к порту «" + echoedValue(value) +
         "» (--backend): " + kBackendValues);
}

SimInputs simInputs(const std::string& value) {
    if (value == "loopback") return SimInputs::Loopback;
    if (value == "demo") return SimInputs::Demo;
    fail("Неизвестный вид входов симуляции «" + echoedValue(value) +
         "» (--sim-inputs): " + kSimInputValues);
}

// The options the GUI toolkit documents for every program on this system: those that take the
// next argument as their value, those that stand alone, and those written with "=".
const std::vector<std::string> kToolkitOptionsWithValue = {
    "-platform",        "-platformpluginpath", "-platformtheme", "-plugin",
    "-qwindowgeometry", "-qwindowicon",        "-qwindowtitle",  "-session",
    "-display",         "-geometry",           "-style",         "-stylesheet"};
const std::vector<std::string> kToolkitFlags = {"-reverse", "-widgetcount"};
const std::vector<std::string> kToolkitPrefixes = {"-style=", "-stylesheet=", "-qmljsdebugger="};

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool hasListedPrefix(const std::string& argument) {
    return std::any_of(kToolkitPrefixes.begin(), kToolkitPrefixes.end(),
                       [&](const std::string& prefix) { return argument.rfind(prefix, 0) == 0; });
}

// A single-dash option at arguments[i]: the toolkit's own is kept for it (with its value, taken
// as the toolkit takes it: the next argument, whatever it looks like); any other is unknown.
std::size_t takeToolkitOption(const std::vector<std::string>& arguments, std::size_t i,
                              std::vector<std::string>& taken) {
    const std::string& argument = arguments[i];
    if (listed(kToolkitFlags, argument) || hasListedPrefix(argument)) {
        taken.push_back(argument);
        return i;
    }
    if (!listed(kToolkitOptionsWithValue, argument))
        fail("Неизвестный параметр командной строки: «" + echoedValue(argument) + "»");
    if (i + 1 >= arguments.size()) fail("Параметру " + argument + " не хватает значения");
    taken.push_back(argument);
    taken.push_back(arguments[i + 1]);
    return i + 1;
}

void remapPort(PortDevices& devices, const std::string& value) {
    const auto equals = value.find('=');
    if (equals != 1 || value.size() < 3 || value[0] < '1' || value[0] > '4') fail(kComForm);
    devices.setDevicePath(value[0] - '0', value.substr(2));
}

}  // namespace

std::string echoedValue(const std::string& value) {
    constexpr std::size_t kShown = 60;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A character starts at every byte that is not a UTF-8 continuation byte.
        if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) continue;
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

BackendOptions parseBackendOptions(const std::vector<std::string>& arguments,
                                   std::vector<std::string>* operands) {
    BackendOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.rfind("--", 0) != 0) {
            if (argument.size() > 1 && argument[0] == '-') {
                i = takeToolkitOption(arguments, i, options.toolkitArguments);
                continue;
            }
            if (operands == nullptr)
                fail("Лишний параметр командной строки: «" + echoedValue(argument) + "»");
            operands->push_back(argument);
            continue;
        }
        std::string name = argument;
        std::string value;
        bool hasValue = false;
        if (const auto equals = argument.find('='); equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            hasValue = true;
        }
        if (name == "--help") {
            options.help = true;
            continue;
        }
        if (name != "--backend" && name != "--com" && name != "--sim-inputs")
            fail("Неизвестный параметр командной строки: «" + echoedValue(name) + "»");
        if (!hasValue) {
            if (i + 1 >= arguments.size()) fail("Параметру " + name + " не хватает значения");
            value = arguments[++i];
        }
        if (name == "--backend")
            options.backend = backendKind(value);
        else if (name == "--com")
            remapPort(options.devices, value);
        else
            options.simInputs = simInputs(value);
    }
    return options;
}

BackendOptions parseBackendOptions(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return parseBackendOptions(arguments);
}

std::string backendUsage() {
    return "Параметры:\n"
           "  --backend auto|sim|driver|direct  доступ к порту (по умолчанию auto):\n"
           "      sim     симуляция, заглушка-петля на разъёме;\n"
           "      driver  драйвер последовательного порта (/dev/ttyS0../dev/ttyS3);\n"
           "      direct  прямой доступ к портам ввода-вывода (нужно setcap cap_sys_rawio+ep);\n"
           "      auto    драйвер, если есть доступный порт (не консоль), иначе симуляция\n"
           "  --com N=устройство  устройство порта COMN, например --com 2=/dev/ttyUSB0\n"
           "  --sim-inputs loopback|demo  входы симуляции: заглушка-петля или демонстрация\n"
           "  --help  этот текст\n";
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
                        : "Прямой доступ к портам ввода-вывода не был запрошен при запуске");
        backend.registers = std::make_unique<DirectIoBackend>(access->io, guard);
    }
    if (kind == BackendKind::Driver) {
        auto io = environment.ttyIo ? environment.ttyIo : makeLinuxTtyIo();
        backend.registers = std::make_unique<SerialDriverBackend>(options.devices, guard, io);
    } else if (kind == BackendKind::Simulated) {
        auto uart = std::make_unique<SimulatedUart>(clock);
        if (options.simInputs == SimInputs::Demo) applyDemoInputs(*uart);
        backend.simulation = uart.get();
        backend.registers = std::move(uart);
    }
    backend.kind = kind;
    backend.label = backend.registers->description();
    return backend;
}

}  // namespace kv
