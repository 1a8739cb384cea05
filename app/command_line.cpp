#include "app/command_line.h"

#include <vector>

#include "core/failure.h"

namespace kv {

namespace {

[[noreturn]] void failNoFolder() {
    throw Failure("Параметр --screenshot требует имени папки");
}

}  // namespace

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
    line.backend = parseBackendOptions(rest);
    return line;
}

std::string usage() {
    return backendUsage() +
           "  --screenshot DIR  нарисовать все окна в файлы PNG в папке DIR (на симуляции) и "
           "выйти\n"
           "Команды (без команды открываются окна):\n"
           "  kvillar ports     проверить последовательные порты\n"
           "  kvillar generate  генератор без окон\n"
           "  kvillar capture   запись входов в файл без окон\n"
           "Справка по команде: kvillar КОМАНДА --help\n";
}

}  // namespace kv
