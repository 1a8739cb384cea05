/*
 * Picks the command named by the first argument, runs it and turns failures into exit statuses. A
 * missing, unknown or window-opening command yields nullopt. Otherwise the arguments after the
 * name are parsed, --help is answered before any work, and a wrong command line ends with 2, other
 * standard exceptions with 1.
 */
#include "app/cli/commands.h"

#include <cstdio>
#include <exception>

#include "app/cli/cli_arguments.h"
#include "app/help_text.h"
#include "core/translate.h"

namespace kv {

std::optional<int> runCommand(int& argc, char** argv) {
    if (argc < 2) return std::nullopt;
    const std::string command = argv[1];
    const CommandSpec* spec = commandNamed(command);
    if (!spec || spec->scope == Scope::Windows) return std::nullopt;

    try {
        const CliArguments arguments(spec->scope, std::vector<std::string>(argv + 2, argv + argc));
        if (arguments.help()) {
            std::fputs(helpText(spec->scope).c_str(), stdout);
            return 0;
        }
        if (spec->scope == Scope::Ports) return runPorts(arguments);
        if (spec->scope == Scope::Generate) return runGenerate(argc, argv, arguments);
        if (spec->scope == Scope::Export) return runExport(arguments);
        // Whatever scope the tests above let through ends here, so a new command needs its own
        // test.
        return runCapture(argc, argv, arguments);
    } catch (const UsageError& e) {
        const std::string text =
            withArguments(translate("Commands", "kvillar %1: %2\nСправка: kvillar %1 --help\n"),
                          {command, withEchoesShortened(e.what())});
        std::fputs(text.c_str(), stderr);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvillar: %s\n",
                     withClosingPeriod(withEchoesShortened(e.what())).c_str());
        return 1;
    }
}

}  // namespace kv
