#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/option_parser.h"
#include "core/backends/backend_options.h"

namespace kv {

// The arguments of one command, checked against the options the option table gives it (see
// parseOptions); an option given twice keeps the last value (--com collects all).
class CliArguments {
  public:
    CliArguments(Scope command, const std::vector<std::string>& arguments);

    bool help() const { return parsed_.help; }
    // The words that are no options, for a command that takes them.
    const std::vector<std::string>& operands() const { return parsed_.operands; }

    bool has(const std::string& name) const;
    std::optional<std::string> value(const std::string& name) const;
    std::vector<std::string> values(const std::string& name) const;

    // A whole number in [low, high]; the option's own name in the message otherwise.
    std::optional<long> number(const std::string& name, long low, long high) const;
    // A positive time of a day at most: seconds ("2.5" or "2,5") or with a unit ("90s", "30m",
    // "24h", "500ms").
    std::optional<double> seconds(const std::string& name) const;
    // One of the words; the message lists them.
    std::optional<std::string> word(const std::string& name,
                                    const std::vector<std::string>& allowed) const;

    // --backend, --com and --sim-inputs as the windows take them; a device given as --port
    // takes COM2's place.
    BackendOptions backend() const;
    // --port N, COM1..COM4; COM2 when not given, as the windows start, and for a device.
    int port() const;
    // The device --port names in place of a COM number: a path ("/dev/ttyUSB0") or a name of
    // /dev/serial/by-id ("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"); none for 1..4.
    std::optional<std::string> portDevice() const;

  private:
    // The option's value as given; a name the command does not take is a slip of this program.
    std::optional<std::string> given(const std::string& name) const;

    Scope command_;
    ParsedOptions parsed_;
};

// A time as --duration takes it, in seconds: none when it is no such time (or negative).
std::optional<double> secondsIn(const std::string& text);

// Fails with "Параметры --a и --b нельзя задавать вместе" when both are given.
void refuseTogether(const CliArguments& arguments, const std::string& a, const std::string& b);

}  // namespace kv
