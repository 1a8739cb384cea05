#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/cli/cli_arguments.h"
#include "app/option_table.h"

namespace kv {

// `kvillar ports|generate|capture|export ...`: the program without its windows. Nothing when the
// first argument names no command (the windows open then). Exit status 0 for success, 1 for a
// failure at run time, 2 for a command line that is wrong, and for `ports` kPortProblemsFound.
std::optional<int> runCommand(int& argc, char** argv);

// The commands, given the arguments after their name.
int runPorts(const CliArguments& arguments);
int runGenerate(int& argc, char** argv, const CliArguments& arguments);
int runCapture(int& argc, char** argv, const CliArguments& arguments);
int runExport(const CliArguments& arguments);

}  // namespace kv
