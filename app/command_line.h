#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/backends/backend_options.h"

namespace kv {

// The windows' command line (the option table's Scope::Windows): the hardware options, plus
// --screenshot DIR, which renders every window offscreen into DIR as PNG files (on the
// simulation) and exits, and at most one record file, which the record's viewer opens once the
// windows are up.
//
// A word that is no option (and no option's value) names the record file; a word that starts
// with "-" is always an option, up to "--", after which every word is a file. The commands'
// names (commandNames()) are commands as the first word (runCommand takes them before the
// windows' command line is read) and are refused anywhere else before "--", so that a
// misplaced command is not taken for a file: a file of that name is given as ./ports.
struct CommandLine {
    BackendOptions backend;
    std::optional<std::string> screenshotDir;
    std::optional<std::string> recordFile;
    // The GUI toolkit's own single-dash options (-platform offscreen, -display :1, -reverse, ...)
    // with their values.
    std::vector<std::string> toolkitArguments;
    bool help = false;
    bool version = false;
};

CommandLine parseCommandLine(int argc, const char* const* argv);
std::string usage();

// `kvillar ports|generate|capture`: the words that name a command when they come first.
const std::vector<std::string>& commandNames();

}  // namespace kv
