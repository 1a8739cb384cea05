#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/backends/backend_options.h"
#include "core/failure.h"

namespace kv {

// A command line the user got wrong: the command exits with status 2.
class UsageError : public Failure {
  public:
    explicit UsageError(const std::string& message) : Failure("EUsageError", message) {}
};

// The arguments of one command, checked against the options it takes. Both "--name value" and
// "--name=value" are taken; an option given twice keeps the last value (--com collects all).
class CliArguments {
  public:
    struct Option {
        const char* name;
        bool takesValue;
    };

    CliArguments(const std::string& command, const std::vector<std::string>& arguments,
                 const std::vector<Option>& options);

    bool has(const std::string& name) const;
    std::optional<std::string> value(const std::string& name) const;
    std::vector<std::string> values(const std::string& name) const;

    // A whole number in [low, high]; the option's own name in the message otherwise.
    std::optional<long> number(const std::string& name, long low, long high) const;
    // A positive number of seconds, "2.5" or "2,5".
    std::optional<double> seconds(const std::string& name) const;
    // One of the words; the message lists them.
    std::optional<std::string> word(const std::string& name,
                                    const std::vector<std::string>& allowed) const;

    // --backend, --com and --sim-inputs as the windows take them.
    BackendOptions backend() const;
    // --port N, COM1..COM4; COM2 when not given, as the windows start.
    int port() const;

  private:
    std::string command_;
    std::vector<std::pair<std::string, std::string>> given_;
};

// Fails with "Параметры --a и --b нельзя задавать вместе" when both are given.
void refuseTogether(const CliArguments& arguments, const std::string& a, const std::string& b);

}  // namespace kv
