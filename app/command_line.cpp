#include "app/command_line.h"

#include <algorithm>
#include <vector>

#include "app/toolkit_options.h"
#include "core/failure.h"

namespace kv {

namespace {

struct CommandEntry {
    const char* name;
    const char* summary;
};

const CommandEntry kCommands[] = {
    {"ports", "проверить последовательные порты"},
    {"generate", "генератор без окон"},
    {"capture", "запись входов в файл без окон"},
};

[[noreturn]] void failNoFolder() {
    throw Failure("Параметр --screenshot требует имени папки");
}

bool namesCommand(const std::string& word) {
    const std::vector<std::string>& names = commandNames();
    return std::find(names.begin(), names.end(), word) != names.end();
}

// The words left over once the options are taken: at most one, the record file.
std::optional<std::string> recordFileOf(const std::vector<std::string>& operands) {
    if (operands.empty()) return std::nullopt;
    if (operands.size() > 1)
        throw Failure("Можно открыть только один файл записи; лишний: «" +
                      echoedValue(operands[1]) + "»");
    const std::string& file = operands.front();
    if (file.empty()) throw Failure(std::string("Пустое имя файла записи"));
    if (namesCommand(file))
        throw Failure("«" + file + "» — команда, она пишется первой: kvillar " + file +
                      " …; файл с таким именем указывается как ./" + file);
    return file;
}

}  // namespace

const std::vector<std::string>& commandNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const CommandEntry& c : kCommands) all.emplace_back(c.name);
        return all;
    }();
    return names;
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--screenshot") {
            if (i + 1 >= argc) failNoFolder();
            line.screenshotDir = argv[++i];
        } else if (arg.rfind("--screenshot=", 0) == 0) {
            line.screenshotDir = arg.substr(13);
        } else {
            rest.push_back(arg);
        }
    }
    // An empty name is no folder (its pictures would land in the root folder).
    if (line.screenshotDir && line.screenshotDir->empty()) failNoFolder();
    std::vector<std::string> operands;
    line.backend = parseBackendOptions(rest, &operands);
    checkToolkitArguments(line.backend.toolkitArguments);
    line.recordFile = recordFileOf(operands);
    if (line.screenshotDir && line.recordFile)
        throw Failure(std::string("Параметр --screenshot и файл записи нельзя задавать вместе"));
    return line;
}

std::string usage() {
    std::string text = "Использование: kvillar [ПАРАМЕТРЫ] [ФАЙЛ.vcd]\n" + backendUsage() +
                       "  --screenshot DIR  нарисовать все окна в файлы PNG в папке DIR (на "
                       "симуляции) и выйти\n"
                       "  ФАЙЛ.vcd  открыть запись из файла в окне «Запись»\n"
                       "Команды (без команды открываются окна):\n";
    for (const CommandEntry& c : kCommands) {
        std::string name = c.name;
        name.resize(std::max<std::size_t>(name.size() + 2, 10), ' ');
        text += "  kvillar " + name + c.summary + "\n";
    }
    return text + "Справка по команде: kvillar КОМАНДА --help\n";
}

}  // namespace kv
