/*
 * Turns the backend options of a parsed command line into one BackendOptions. A single pass hands
 * each value to its helper, which converts it or throws a UsageError, so the first bad value ends
 * the reading and no partly filled result comes back.
 */
#include "app/backend_arguments.h"

#include "core/translate.h"

namespace kv {

namespace {

SimInputs simInputsNamed(const std::string& value) {
    if (value == "loopback") return SimInputs::Loopback;
    if (value == "demo") return SimInputs::Demo;
    throw UsageError(withArguments(translate("BackendArguments",
                                             "Неизвестный вид входов симуляции «%1» "
                                             "(--sim-inputs): допустимы loopback, demo"),
                                   {echoedValue(value)}));
}

// "N=device": the device that COMN stands for.
void remapPort(PortDevices& devices, const std::string& value) {
    // The first '=' must be the second character, with something after it; without one, find gives
    // npos and fails the same test. "2=/dev/ttyUSB0" gives port 2 the path "/dev/ttyUSB0"; a later
    // '=' stays in the path.
    const auto equals = value.find('=');
    if (equals != 1 || value.size() < 3 || value[0] < '1' || value[0] > '4')
        throw UsageError(translate("BackendArguments",
                                   "Параметр --com ожидает N=устройство, где N от 1 до 4, "
                                   "например --com 2=/dev/ttyUSB0"));
    devices.setDevicePath(value[0] - '0', value.substr(2));
}

}  // namespace

BackendKind backendKindNamed(const std::string& value) {
    // Compared through backendKindName, so the spelling lives in one place; a kind left out of
    // this list is refused.
    for (BackendKind kind :
         {BackendKind::Automatic, BackendKind::Simulated, BackendKind::Driver, BackendKind::Direct})
        if (value == backendKindName(kind)) return kind;
    throw UsageError(withArguments(translate("BackendArguments",
                                             "Неизвестный способ доступа к порту «%1» "
                                             "(--backend): допустимы auto, sim, driver, direct"),
                                   {echoedValue(value)}));
}

BackendOptions backendOptionsOf(const ParsedOptions& parsed) {
    BackendOptions options;
    // Taken in the order given: a repeated --backend or --sim-inputs overrides the earlier one,
    // and other options are passed over.
    for (const GivenOption& g : parsed.given) {
        const std::string name = g.option->name;
        if (name == "--backend")
            options.backend = backendKindNamed(g.value);
        else if (name == "--com")
            remapPort(options.devices, g.value);
        else if (name == "--sim-inputs")
            options.simInputs = simInputsNamed(g.value);
    }
    return options;
}

}  // namespace kv
