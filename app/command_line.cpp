/*
 * Turns the windows' arguments into a CommandLine, or throws UsageError for a combination it
 * refuses. parseOptions() splits the words first, then the parsed options are checked and copied
 * field by field, and the words left over go through recordFileOf(). commandNames() supplies the
 * command words that are refused there as file names.
 */
#include "app/command_line.h"

#include <algorithm>
#include <vector>

#include "app/backend_arguments.h"
#include "app/help_text.h"
#include "app/option_parser.h"
#include "app/toolkit_options.h"
#include "core/translate.h"

namespace kv {

namespace {

bool namesCommand(const std::string& word) {
    const std::vector<std::string>& names = commandNames();
    return std::find(names.begin(), names.end(), word) != names.end();
}

// The words left over once the options are taken: at most one, the record file; after "--"
// it is a file whatever it is called.
std::optional<std::string> recordFileOf(const ParsedOptions& parsed) {
    const std::vector<std::string>& operands = parsed.operands;
    if (operands.empty()) return std::nullopt;
    // The message quotes the second operand, the first one too many.
    if (operands.size() > 1)
        throw UsageError(withArguments(
            translate("CommandLine", "Можно открыть только один файл записи; лишний: «%1»"),
            {echoedValue(operands[1])}));
    const std::string& file = operands.front();
    if (file.empty()) throw UsageError(translate("CommandLine", "Пустое имя файла записи"));
    // With a single operand left, a count above zero means that it stood before "--". So "ports"
    // is refused here, while "-- ports" gives a count of zero and is taken as a file.
    if (parsed.operandsBeforeEnd > 0 && namesCommand(file))
        throw UsageError(withArguments(translate("CommandLine",
                                                 "«%1» — команда, она пишется первой: kvillar "
                                                 "%1 …; файл с таким именем указывается как ./%1"),
                                       {file}));
    return file;
}

}  // namespace

const std::vector<std::string>& commandNames() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        // The windows' own entry in the table is no command word, so it is left out.
        for (const CommandSpec& c : commandTable())
            if (c.scope != Scope::Windows) all.emplace_back(c.name);
        return all;
    }();
    return names;
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
    // Skips the program's name. With argc 3 the words are argv[1] and argv[2]; with argc 0 the
    // range is empty instead of starting past its end.
    const std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
    const ParsedOptions parsed = parseOptions(Scope::Windows, words);
    CommandLine line;
    line.help = parsed.help;
    line.version = parsed.version;
    // Help returns before the checks below, so an empty --screenshot name beside it raises no
    // error and the other fields keep their defaults. A version request does go through them.
    if (line.help) return line;
    line.screenshotDir = parsed.value("--screenshot");
    // An empty name is no folder (its pictures would land in the root folder).
    if (line.screenshotDir && line.screenshotDir->empty())
        throw UsageError(translate("CommandLine", "Параметр --screenshot требует имени папки"));
    line.backend = backendOptionsOf(parsed);
    line.toolkitArguments = parsed.toolkitArguments;
    checkToolkitArguments(line.toolkitArguments);
    line.recordFile = recordFileOf(parsed);
    if (line.screenshotDir && line.recordFile)
        throw UsageError(
            translate("CommandLine", "Параметр --screenshot и файл записи нельзя задавать вместе"));
    return line;
}

std::string usage() {
    return helpText(Scope::Windows);
}

}  // namespace kv
