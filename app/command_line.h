#pragma once

#include <optional>
#include <string>

#include "core/backends/backend_options.h"

namespace kv {

// The program's command line: the hardware options, plus --screenshot DIR, which renders every
// window offscreen into DIR as PNG files (on the simulation) and exits.
struct CommandLine {
    BackendOptions backend;
    std::optional<std::string> screenshotDir;
};

CommandLine parseCommandLine(int argc, const char* const* argv);
std::string usage();

}  // namespace kv
