#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kv {

// `kvillar ports|generate|capture ...`: the program without its windows. Nothing when the
// first argument names no command (the windows open then). Exit status 0 for success, 1 for a
// failure at run time, 2 for a command line that is wrong, and for `ports` kPortProblemsFound.
std::optional<int> runCommand(int& argc, char** argv);

// `kvillar ports` checked everything and found problems (each printed with its fix).
inline constexpr int kPortProblemsFound = 3;

// The commands, given the arguments after their name.
int runPorts(const std::vector<std::string>& arguments);
int runGenerate(int& argc, char** argv, const std::vector<std::string>& arguments);
int runCapture(int& argc, char** argv, const std::vector<std::string>& arguments);

// The --help text of a command.
std::string commandHelp(const std::string& command);

}  // namespace kv
