// The one parser of the program's and its commands' command lines, and the help made from its
// table.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/backend_arguments.h"
#include "app/help_text.h"
#include "app/option_parser.h"
#include "app/option_table.h"
#include "tests/support/failure_of.h"

using namespace kv;

namespace {

// What the parser made of the words, in one line: "--name=value ... | operands | qt: ... | help".
std::string parsed(Scope scope, const std::vector<std::string>& words) {
    // Stays empty if parseOptions throws, since nothing is added before it returns; a refused line
    // therefore gives only the message from the catch, never a half-built result.
    std::string text;
    try {
        const ParsedOptions p = parseOptions(scope, words);
        // An option that takes a value is written with "=" even when the value is empty, a flag by
        // its name alone. Each ends with a space, so a line without options starts directly with
        // the bar: {"a.vcd"} would give "| a.vcd".
        for (const GivenOption& g : p.given)
            text += std::string(g.option->name) + (g.option->valueName ? "=" + g.value : "") + " ";
        text += "|";
        for (const std::string& o : p.operands) text += " " + o;
        // The note appears only when operands follow "--". For {"a.vcd", "--", "--backend", "--"}
        // there are three operands and one before the end mark, hence "(1 before --)"; for
        // {"--duration", "2", "--"} both counts are 0 and nothing is added.
        if (p.operandsBeforeEnd != p.operands.size())
            text += " (" + std::to_string(p.operandsBeforeEnd) + " before --)";
        if (!p.toolkitArguments.empty()) text += " | qt:";
        for (const std::string& t : p.toolkitArguments) text += " " + t;
        // The help rows expect nothing before this mark: {"--frequency", "10", "-h"} must give "|
        // | help", so the words read ahead of -h leave neither options nor operands in the result.
        if (p.help) text += " | help";
        if (p.version) text += " | version";
    } catch (const UsageError& e) {
        // The "! " prefix keeps a refusal apart from a parsed line. Only UsageError is turned into
        // text; an exception of another type leaves this function and fails the test.
        return std::string("! ") + e.what();
    }
    return text;
}

}  // namespace

// Each row is compared as one exact string, so spaces and order count. Options, operands and
// toolkit words are collected in separate lists, which is why "a.vcd" given before
// "--sim-inputs=demo" is still expected after the bar.
TEST(OptionParser, ReadsEveryFormAndRefusesInTheProgramsWords) {
    // A message quotes at most 60 characters of an unknown name and then "…". The two dashes count
    // towards them, so the row with this name expects "--" and 58 letters.
    const std::string longName = "--" + std::string(100000, 'y');
    const struct {
        Scope scope;
        std::vector<std::string> words;
        std::string result;
    } cases[] = {
        {Scope::Windows, {}, "|"},
        {Scope::Windows,
         {"--backend", "sim", "--backend=driver"},
         "--backend=sim --backend=driver |"},
        // A value is the next word whatever it looks like, and may hold "=".
        {Scope::Windows,
         {"--com", "2=/dev/ttyUSB0", "--com=4=/dev/serial/by-id/x=y", "--screenshot", "-d"},
         "--com=2=/dev/ttyUSB0 --com=4=/dev/serial/by-id/x=y --screenshot=-d |"},
        {Scope::Windows, {"--backend", "--help"}, "--backend=--help |"},
        {Scope::Windows, {"a.vcd", "--sim-inputs=demo", "-"}, "--sim-inputs=demo | a.vcd -"},
        // After "--" every word is an operand.
        {Scope::Windows, {"--", "-x.vcd"}, "| -x.vcd (0 before --)"},
        {Scope::Windows, {"a.vcd", "--", "--backend", "--"}, "| a.vcd --backend -- (1 before --)"},
        // The toolkit's documented options pass with their values, as the toolkit reads them.
        {Scope::Windows,
         {"-platform", "offscreen:fontengine=freetype", "-display", ":1", "-style=Fusion", "-style",
          "Windows", "-widgetcount", "-qwindowtitle", "-x-", "-qmljsdebugger=port:1", "-reverse",
          "x.vcd"},
         "| x.vcd | qt: -platform offscreen:fontengine=freetype -display :1 -style=Fusion -style "
         "Windows -widgetcount -qwindowtitle -x- -qmljsdebugger=port:1 -reverse"},
        {Scope::Windows, {"-h"}, "| | help"},
        {Scope::Windows, {"--version"}, "| | version"},
        // Help asked for is given whatever else is wrong.
        {Scope::Windows, {"--bogus", "--help"}, "| | help"},
        {Scope::Capture, {"--frequency", "10", "-h"}, "| | help"},
        {Scope::Windows,
         {"--bakend", "sim"},
         "! Неизвестный параметр командной строки: «--bakend»"},
        {Scope::Windows, {"--bogus=1", "a"}, "! Неизвестный параметр командной строки: «--bogus»"},
        {Scope::Windows, {"--backend"}, "! Параметру --backend не хватает значения"},
        {Scope::Windows, {"--version=2"}, "! Параметр --version не принимает значения"},
        // A single dash does not make an option the toolkit's.
        {Scope::Windows,
         {"-backend", "sim"},
         "! Неизвестный параметр командной строки: «-backend»"},
        {Scope::Windows, {"-hx"}, "! Неизвестный параметр командной строки: «-hx»"},
        {Scope::Windows,
         {"-platform", "offscreen", "-bogus"},
         "! Неизвестный параметр командной строки: «-bogus»"},
        {Scope::Windows,
         {"-platform=offscreen"},
         "! Неизвестный параметр командной строки: «-platform=offscreen»"},
        {Scope::Windows, {"-display"}, "! Параметру -display не хватает значения"},
        {Scope::Windows,
         {longName},
         "! Неизвестный параметр командной строки: «--" + std::string(58, 'y') + "…»"},
        // The commands: each takes its own options, and no operand.
        {Scope::Ports, {"--root", "/x", "--com", "1=/dev/a"}, "--root=/x --com=1=/dev/a |"},
        {Scope::Generate, {"--repeat", "--port=3"}, "--repeat --port=3 |"},
        {Scope::Capture, {"--duration", "2", "--"}, "--duration=2 |"},
        {Scope::Generate, {"--edges"}, "! Неизвестный параметр команды generate: «--edges»"},
        {Scope::Ports,
         {"--sim-inputs", "demo"},
         "! Неизвестный параметр команды ports: «--sim-inputs»"},
        {Scope::Ports, {"--version"}, "! Неизвестный параметр команды ports: «--version»"},
        {Scope::Generate,
         {"-platform", "x"},
         "! Неизвестный параметр команды generate: «-platform»"},
        {Scope::Capture, {"--edges=1"}, "! Параметр --edges не принимает значения"},
        {Scope::Generate, {"--port"}, "! Параметру --port не хватает значения"},
        {Scope::Capture, {"x"}, "! Лишний параметр команды capture: «x»"},
        {Scope::Capture, {"--", "--edges"}, "! Лишний параметр команды capture: «--edges»"},
        // The first mistake is the one told.
        {Scope::Generate, {"-x", "--bogus"}, "! Неизвестный параметр команды generate: «-x»"},
    };
    // The words are printed on a failure, cut to 200 characters, or the row with the 100000-letter
    // name would flood the output.
    for (const auto& c : cases)
        EXPECT_EQ(parsed(c.scope, c.words), c.result)
            << ::testing::PrintToString(c.words).substr(0, 200);
}

// Reading takes two steps: parseOptions accepts whatever text stands as a value, and
// backendOptionsOf then gives it a meaning or refuses it. The refusals below are about values, not
// about unknown options.
TEST(OptionParser, BackendWordsAreReadInApp) {
    const auto read = [](const std::vector<std::string>& words) {
        return backendOptionsOf(parseOptions(Scope::Windows, words));
    };
    const BackendOptions none = read({});
    EXPECT_EQ(none.backend, BackendKind::Automatic);
    EXPECT_EQ(none.simInputs, SimInputs::Loopback);
    // Repeats are treated differently by option: the second --backend replaces the first, while
    // each --com adds the device of its own port. Both spellings, "--name value" and
    // "--name=value", are mixed on purpose.
    const BackendOptions o =
        read({"--backend", "direct", "--com", "2=/dev/ttyUSB0", "--com=4=/dev/serial/by-id/x=y",
              "--sim-inputs", "demo", "--backend=sim"});
    EXPECT_EQ(o.backend, BackendKind::Simulated) << "the last one given";
    EXPECT_EQ(o.simInputs, SimInputs::Demo);
    // Port 1 is named by no --com here and keeps its default path.
    EXPECT_EQ(o.devices.devicePath(1), "/dev/ttyS0");
    EXPECT_EQ(o.devices.devicePath(2), "/dev/ttyUSB0");
    // Only the first "=" of the value parts the number from the path, so the path itself may hold
    // another.
    EXPECT_EQ(o.devices.devicePath(4), "/dev/serial/by-id/x=y");
    // Name to kind and back must give the same word, which ties the two functions to one set of
    // names.
    for (const char* name : {"auto", "sim", "driver", "direct"})
        EXPECT_EQ(backendKindName(backendKindNamed(name)), name);

    // One message serves every malformed --com: a port above 4, no "=", nothing after "=", and a
    // two-digit number, which must not be taken as port 1 or 2.
    const std::string com =
        "Параметр --com ожидает N=устройство, где N от 1 до 4, например --com 2=/dev/ttyUSB0";
    const struct {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{"--backend", "hw"},
         "Неизвестный способ доступа к порту «hw» (--backend): допустимы auto, sim, driver, "
         "direct"},
        {{"--backend", std::string(100000, 'h')},
         "Неизвестный способ доступа к порту «" + std::string(60, 'h') +
             "…» (--backend): допустимы auto, sim, driver, direct"},
        {{"--sim-inputs=noise"},
         "Неизвестный вид входов симуляции «noise» (--sim-inputs): допустимы loopback, demo"},
        {{"--com", "5=/dev/ttyS4"}, com},
        {{"--com", "2"}, com},
        {{"--com", "2="}, com},
        {{"--com", "12=/dev/x"}, com},
    };
    // Only the message matters here, so the options that read returns are dropped. A row that
    // raised no failure could not match, as each expected message has text.
    for (const auto& c : cases)
        EXPECT_EQ(test::failureOf([&] { read(c.words); }), c.message) << c.words.front();
}

// Each place's help names every option it takes once, with its value and description, from
// the table; no place takes an option twice.
TEST(OptionParser, HelpIsMadeFromTheTable) {
    for (const CommandSpec& command : commandTable()) {
        const std::string help = helpText(command.scope);
        // The windows' own entry has an empty name and gets no space after the program's name; the
        // others read like "kvillar generate".
        const std::string usage =
            std::string("Использование: kvillar") + (*command.name ? " " : "") + command.name;
        // rfind from position 0 can match only at the very start, so this checks a prefix without
        // searching the rest.
        EXPECT_EQ(help.rfind(usage, 0), 0u) << help;
        // Made anew for each command: --com belongs to both the windows and ports, and only a
        // repeat within one place is an error.
        std::set<std::string> names;
        for (const OptionSpec* o : optionsOf(command.scope)) {
            EXPECT_TRUE(names.insert(o->name).second) << command.name << " " << o->name;
            // The line break and indent in front and the two spaces behind pin the match to an
            // option's own entry. A mention of the name inside a description, or a longer name
            // beginning the same way, does not count.
            std::string head = "\n  ";
            if (o->shortName) head += std::string("-") + o->shortName + ", ";
            head += o->name + (o->valueName ? std::string(" ") + o->valueName : "") + "  ";
            // Only the first line of the description is looked for. Without a line break find
            // gives npos, and substr then takes the whole text.
            const std::string firstLine =
                std::string(o->description).substr(0, std::string(o->description).find('\n'));
            const auto at = help.find(head + firstLine);
            EXPECT_NE(at, std::string::npos) << command.name << ": " << head;
            // The search for a second entry starts one past the first and leaves the description
            // out, so a repeat with other words is caught too. If the first search found nothing,
            // at + 1 wraps to 0 and the whole help is searched.
            EXPECT_EQ(help.find(head, at + 1), std::string::npos) << command.name << ": " << head;
        }
        EXPECT_TRUE(names.count("--help")) << command.name;
    }
    // The presets' list, made at run time, is indented under --preset.
    EXPECT_NE(helpText(Scope::Generate).find("\n      esp32-boot  "), std::string::npos);
    // The toolkit's options are not in the table walked above, so their mention in the help is
    // checked separately.
    const std::string windows = helpText(Scope::Windows);
    EXPECT_NE(windows.find("-platform"), std::string::npos) << "the toolkit's options named";
    EXPECT_EQ(versionText().rfind("kvillar ", 0), 0u);
}
