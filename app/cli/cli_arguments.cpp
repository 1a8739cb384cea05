/*
 * Turns the options given to one command into checked values. Parsing happens once, in the
 * constructor; after that the typed readers get their text through given(), which first checks the
 * name against the command's option table. An absent option comes back as nullopt, so the caller
 * picks the default, while text that does not fit raises UsageError. backend(), port() and
 * portDevice() have to agree on --port, where a device may stand in place of a COM number.
 */
#include "app/cli/cli_arguments.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "app/backend_arguments.h"
#include "core/translate.h"

namespace kv {

CliArguments::CliArguments(Scope command, const std::vector<std::string>& arguments)
    : command_(command), parsed_(parseOptions(command, arguments)) {}

// The name is checked even when the user did not give the option, so a misspelled name in a
// command shows up as std::logic_error on the first call rather than as a missing value.
std::optional<std::string> CliArguments::given(const std::string& name) const {
    const std::vector<const OptionSpec*> options = optionsOf(command_);
    if (std::none_of(options.begin(), options.end(),
                     [&](const OptionSpec* o) { return name == o->name; }))
        throw std::logic_error("option " + name + " is not in the table for this command");
    return parsed_.value(name);
}

bool CliArguments::has(const std::string& name) const {
    return given(name).has_value();
}

std::optional<std::string> CliArguments::value(const std::string& name) const {
    return given(name);
}

std::vector<std::string> CliArguments::values(const std::string& name) const {
    // Called for its check of the name alone; the result is dropped.
    given(name);
    return parsed_.values(name);
}

std::optional<long> CliArguments::number(const std::string& name, long low, long high) const {
    const auto text = value(name);
    if (!text) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text->c_str(), &end, 10);
    // Empty text needs its own test: strtol converts nothing and leaves end on the terminator,
    // which would read as 0. "12x" stops at the x, and errno, cleared above, tells of numbers too
    // large for long.
    if (text->empty() || *end != '\0' || errno != 0 || n < low || n > high)
        throw UsageError(withArguments(
            translate("CliArguments", "Параметр %1 ожидает целое число от %2 до %3, а не «%4»"),
            {name, std::to_string(low), std::to_string(high), echoedValue(*text)}));
    return n;
}

std::optional<double> CliArguments::seconds(const std::string& name) const {
    const auto text = value(name);
    if (!text) return std::nullopt;
    // Zero passes secondsIn() and is refused here; "24h" gives 86400 and is still accepted.
    const std::optional<double> v = secondsIn(*text);
    // A day at most: the timers count milliseconds in 32 bits.
    if (!v || *v <= 0 || *v > 86400)
        throw UsageError(withArguments(translate("CliArguments",
                                                 "Параметр %1 ожидает время больше 0 и не более "
                                                 "суток: секунды или с единицей (90s, 30m, "
                                                 "24h), а не «%2»"),
                                       {name, echoedValue(*text)}));
    return v;
}

std::optional<double> secondsIn(const std::string& text) {
    std::string s = text;
    for (char& c : s)
        if (c == ',') c = '.';
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // Text without a number leaves end at the start; isfinite refuses "inf", "nan" and overflow.
    if (s.empty() || end == s.c_str() || !std::isfinite(v) || v < 0) return std::nullopt;
    // What follows the number must equal a unit in full, so "m" does not catch "ms", and "90 s"
    // with its space is refused. "30m" gives 30 * 60 = 1800.
    const std::string unit = end;
    const std::pair<const char*, double> units[] = {
        {"", 1},     {"s", 1}, {"ms", 0.001}, {"m", 60},   {"min", 60},
        {"h", 3600}, {"с", 1}, {"мс", 0.001}, {"мин", 60}, {"ч", 3600}};
    for (const auto& [name, scale] : units)
        if (unit == name) return v * scale;
    return std::nullopt;
}

std::optional<std::string> CliArguments::word(const std::string& name,
                                              const std::vector<std::string>& allowed) const {
    const auto text = value(name);
    if (!text) return std::nullopt;
    // Read only when no word matched, and by then it holds all of them.
    std::string list;
    for (const std::string& w : allowed) {
        if (*text == w) return text;
        list += (list.empty() ? "" : ", ") + w;
    }
    throw UsageError(
        withArguments(translate("CliArguments", "Параметр %1 ожидает одно из: %2, а не «%3»"),
                      {name, list, echoedValue(*text)}));
}

namespace {

// The COM port whose place a device given as --port takes.
constexpr int kDevicePort = 2;
constexpr const char* kSerialById = "/dev/serial/by-id/";

bool allDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

BackendOptions CliArguments::backend() const {
    BackendOptions options = backendOptionsOf(parsed_);
    if (const auto device = portDevice()) {
        if (options.backend == BackendKind::Direct)
            throw UsageError(withArguments(
                translate("CliArguments",
                          "Устройство «%1» (--port) доступно только через драйвер "
                          "последовательного порта: --backend driver; прямой доступ (direct) — "
                          "только к COM1..COM4"),
                {echoedValue(*device)}));
        // port() answers the same number for a device, which keeps the port and the slot holding
        // its path together.
        options.devices.setDevicePath(kDevicePort, *device);
    }
    return options;
}

std::optional<std::string> CliArguments::portDevice() const {
    // Asked first because value() throws std::logic_error for an option outside the command's
    // table.
    const std::vector<const OptionSpec*> taken = optionsOf(command_);
    if (std::none_of(taken.begin(), taken.end(),
                     [](const OptionSpec* o) { return std::string(o->name) == "--port"; }))
        return std::nullopt;  // the port check has no port of its own
    const auto text = value("--port");
    // A number such as "7" is no device either; port() then refuses it by its range.
    if (!text || allDigits(*text)) return std::nullopt;
    if (text->find('/') != std::string::npos) return *text;
    return kSerialById + *text;
}

int CliArguments::port() const {
    // number() would refuse a device's text, so the device is looked for first.
    if (portDevice()) return kDevicePort;
    return static_cast<int>(number("--port", 1, 4).value_or(2));
}

void refuseTogether(const CliArguments& arguments, const std::string& a, const std::string& b) {
    if (arguments.has(a) && arguments.has(b))
        throw UsageError(withArguments(
            translate("CliArguments", "Параметры %1 и %2 нельзя задавать вместе"), {a, b}));
}

}  // namespace kv
