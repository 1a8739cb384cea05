#pragma once

#include <string>
#include <vector>

namespace kv {

// Where an option is taken: the windows (the program without a command) or one of its commands.
// The values are bits, so that an option row names every place it is taken in.
enum class Scope : unsigned { Windows = 1, Ports = 2, Generate = 4, Capture = 8, Export = 16 };

// One option of the program: what the parser takes and what the help says of it, written once.
// Its texts are Russian, marked for translation in the context "OptionTable" and translated
// where they are shown.
struct OptionSpec {
    const char* name;         // "--backend"
    char shortName;           // 'h' for -h; 0 for none
    const char* valueName;    // "auto|sim|driver|direct"; nullptr: the option takes no value
    const char* description;  // Russian; lines after a "\n" are indented under the first
    unsigned scopes;          // the Scope bits of where it is taken
    std::string (*more)();    // lines made at run time (the preset list); nullptr for none
};

// The program without a command (the windows) or one of its commands.
struct CommandSpec {
    Scope scope;
    const char* name;  // "ports"; "" for the windows
    // The words after the options in the usage line; "" for none. A command with operands
    // takes words that are no options.
    const char* operands;
    const char* summary;        // its line in the program's help
    std::string (*about)();     // after the usage line
    std::string (*epilogue)();  // after the options
};

// `kvillar ports` checked everything and found problems (each printed with its fix): its exit
// status, which its help names.
inline constexpr int kPortProblemsFound = 3;

const std::vector<OptionSpec>& optionTable();
// The options taken in `scope`, in the table's order.
std::vector<const OptionSpec*> optionsOf(Scope scope);
// The windows first, then every command.
const std::vector<CommandSpec>& commandTable();
// The command of that name; nullptr when no command has it ("" names the windows).
const CommandSpec* commandNamed(const std::string& name);
const CommandSpec& commandOf(Scope scope);

// The GUI toolkit's own options, documented for every program on this system, that the windows
// take with their values: those that take the next argument as their value, those that stand
// alone, and those written with "=".
struct ToolkitOptions {
    std::vector<std::string> withValue;
    std::vector<std::string> flags;
    std::vector<std::string> prefixes;
};
const ToolkitOptions& toolkitOptions();

}  // namespace kv
