#include "app/cli/cli_arguments.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace kv {

CliArguments::CliArguments(const std::string& command, const std::vector<std::string>& arguments,
                           const std::vector<Option>& options)
    : command_(command) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.rfind("--", 0) != 0 || argument.size() == 2)
            throw UsageError("Лишний параметр команды " + command + ": «" + echoedValue(argument) +
                             "»");
        const auto equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const Option* option = nullptr;
        for (const Option& o : options)
            if (name == o.name) option = &o;
        if (!option)
            throw UsageError("Неизвестный параметр команды " + command + ": «" + echoedValue(name) +
                             "»");
        std::string value;
        if (!option->takesValue) {
            if (equals != std::string::npos)
                throw UsageError("Параметр " + name + " не принимает значения");
        } else if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            throw UsageError("Параметру " + name + " не хватает значения");
        }
        given_.emplace_back(name, value);
    }
}

bool CliArguments::has(const std::string& name) const {
    for (const auto& [n, v] : given_)
        if (n == name) return true;
    return false;
}

std::optional<std::string> CliArguments::value(const std::string& name) const {
    std::optional<std::string> last;
    for (const auto& [n, v] : given_)
        if (n == name) last = v;
    return last;
}

std::vector<std::string> CliArguments::values(const std::string& name) const {
    std::vector<std::string> all;
    for (const auto& [n, v] : given_)
        if (n == name) all.push_back(v);
    return all;
}

std::optional<long> CliArguments::number(const std::string& name, long low, long high) const {
    const auto text = value(name);
    if (!text) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text->c_str(), &end, 10);
    if (text->empty() || *end != '\0' || errno != 0 || n < low || n > high)
        throw UsageError("Параметр " + name + " ожидает целое число от " + std::to_string(low) +
                         " до " + std::to_string(high) + ", а не «" + echoedValue(*text) + "»");
    return n;
}

std::optional<double> CliArguments::seconds(const std::string& name) const {
    const auto text = value(name);
    if (!text) return std::nullopt;
    std::string s = *text;
    for (char& c : s)
        if (c == ',') c = '.';
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // A day at most: the timers count milliseconds in 32 bits.
    if (s.empty() || *end != '\0' || !std::isfinite(v) || v <= 0 || v > 86400)
        throw UsageError("Параметр " + name +
                         " ожидает число секунд больше 0 (не более 86400), "
                         "а не «" +
                         echoedValue(*text) + "»");
    return v;
}

std::optional<std::string> CliArguments::word(const std::string& name,
                                              const std::vector<std::string>& allowed) const {
    const auto text = value(name);
    if (!text) return std::nullopt;
    std::string list;
    for (const std::string& w : allowed) {
        if (*text == w) return text;
        list += (list.empty() ? "" : ", ") + w;
    }
    throw UsageError("Параметр " + name + " ожидает одно из: " + list + ", а не «" +
                     echoedValue(*text) + "»");
}

BackendOptions CliArguments::backend() const {
    std::vector<std::string> rest;
    for (const auto& [n, v] : given_)
        if (n == "--backend" || n == "--com" || n == "--sim-inputs") rest.push_back(n + "=" + v);
    try {
        return parseBackendOptions(rest);
    } catch (const Failure& f) {
        throw UsageError(f.what());
    }
}

int CliArguments::port() const {
    return static_cast<int>(number("--port", 1, 4).value_or(2));
}

void refuseTogether(const CliArguments& arguments, const std::string& a, const std::string& b) {
    if (arguments.has(a) && arguments.has(b))
        throw UsageError("Параметры " + a + " и " + b + " нельзя задавать вместе");
}

}  // namespace kv
