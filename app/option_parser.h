#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/option_table.h"
#include "core/failure.h"

namespace kv {

// A command line the user got wrong: the program exits with status 2.
class UsageError : public Failure {
  public:
    explicit UsageError(const std::string& message) : Failure("EUsageError", message) {}
};

struct GivenOption {
    const OptionSpec* option;
    std::string value;  // empty for an option that takes none
};

// The words of a command line as the option table reads them.
struct ParsedOptions {
    std::vector<GivenOption> given;  // in the order given
    // The words that are no option and no option's value, in order; every word after "--".
    std::vector<std::string> operands;
    // How many of the operands came before "--" (all of them when it was not given): those
    // after it are taken whatever they look like.
    std::size_t operandsBeforeEnd = 0;
    // The GUI toolkit's own options (-platform offscreen, -reverse, ...) with their values, as
    // the toolkit reads them: only the windows take them.
    std::vector<std::string> toolkitArguments;
    bool help = false;     // -h or --help
    bool version = false;  // --version

    bool has(const std::string& name) const;
    // The last value given; an option given twice keeps the last.
    std::optional<std::string> value(const std::string& name) const;
    std::vector<std::string> values(const std::string& name) const;
};

// The words after the program's name (and the command's): "--name value", "--name=value", a
// short -h, "--" ending the options. A mistake fails with a UsageError saying what is wrong,
// unless -h or --help is among the words: help is what was asked for then.
ParsedOptions parseOptions(Scope scope, const std::vector<std::string>& words);

}  // namespace kv
