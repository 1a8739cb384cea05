// The windows' command line: the options, the one record file, and the words it refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/toolkit_options.h"
#include "tests/support/failure_of.h"

using namespace kv;

namespace {

// The words are taken by value, so putting the program's name in front, where argv[0] belongs,
// leaves the caller's table as it was.
CommandLine parse(std::vector<std::string> words) {
    words.insert(words.begin(), "kvillar");
    // These pointers lead into the strings of words, so words must not change once the first is
    // taken, and must live until the parse returns.
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

// Option values and the toolkit's options with theirs are never taken for the file.
TEST(CommandLine, TheOneWordThatIsNoOptionIsTheRecordFile) {
    // The parser has to know which options take a value. In the row with -platform and -reverse,
    // the first takes "offscreen" and the second takes nothing, which leaves x.vcd as the file.
    const struct {
        std::vector<std::string> words;
        std::optional<std::string> file;
    } cases[] = {
        {{}, std::nullopt},
        {{"--backend", "sim"}, std::nullopt},
        {{"--backend", "sim", "запись 1.vcd"}, "запись 1.vcd"},
        {{"dump.vcd", "--backend=sim"}, "dump.vcd"},
        {{"--com", "2=/dev/ttyUSB0", "--sim-inputs", "demo", "/tmp/a.vcd"}, "/tmp/a.vcd"},
        {{"-platform", "offscreen", "-reverse", "x.vcd"}, "x.vcd"},
        {{"--screenshot", "shots", "--backend", "sim"}, std::nullopt},
        {{"./capture"}, "./capture"},
        {{"dump"}, "dump"},
        // After "--" a word is the file whatever it looks like.
        {{"--", "-x.vcd"}, "-x.vcd"},
        {{"--backend", "sim", "--", "capture"}, "capture"},
    };
    for (const auto& c : cases) {
        const CommandLine line = parse(c.words);
        EXPECT_EQ(line.recordFile, c.file) << ::testing::PrintToString(c.words);
    }
    // The three kinds of word are mixed here to show them separated: the toolkit's option and its
    // value are passed on in order, without --backend, its value or the file.
    const CommandLine line = parse({"-platform", "offscreen", "--backend", "sim", "x.vcd"});
    EXPECT_EQ(line.backend.backend, BackendKind::Simulated);
    EXPECT_EQ(line.toolkitArguments, (std::vector<std::string>{"-platform", "offscreen"}));
    EXPECT_TRUE(parse({"-h"}).help);
    EXPECT_TRUE(parse({"--version"}).version);
    // After "--" even a known option is just a file name, so no version is asked for.
    EXPECT_FALSE(parse({"--", "--version"}).version);
}

TEST(CommandLine, RefusesWhatItCannotHonour) {
    // With several surplus files the message names the first surplus one, b.vcd and not c.vcd. A
    // command's name is refused as a file only when it stands bare, and a file given after "--"
    // still counts against --screenshot and against a second file.
    const struct {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{"a.vcd", "b.vcd"}, "Можно открыть только один файл записи; лишний: «b.vcd»"},
        {{"a.vcd", "--backend", "sim", "b.vcd", "c.vcd"},
         "Можно открыть только один файл записи; лишний: «b.vcd»"},
        {{"--bogus", "a.vcd"}, "Неизвестный параметр командной строки: «--bogus»"},
        {{"a.vcd", "--bogus"}, "Неизвестный параметр командной строки: «--bogus»"},
        {{"-x.vcd"}, "Неизвестный параметр командной строки: «-x.vcd»"},
        {{""}, "Пустое имя файла записи"},
        {{"--backend", "sim", "capture"},
         "«capture» — команда, она пишется первой: kvillar capture …; файл с таким именем "
         "указывается как ./capture"},
        {{"--screenshot", "shots", "a.vcd"},
         "Параметр --screenshot и файл записи нельзя задавать вместе"},
        {{"--backend"}, "Параметру --backend не хватает значения"},
        {{"--screenshot"}, "Параметру --screenshot не хватает значения"},
        {{"--screenshot", "shots", "--", "-x.vcd"},
         "Параметр --screenshot и файл записи нельзя задавать вместе"},
        {{"a.vcd", "--", "b.vcd"}, "Можно открыть только один файл записи; лишний: «b.vcd»"},
        // The whole of a long word is not repeated.
        {{"a.vcd", std::string(100000, 'b')},
         "Можно открыть только один файл записи; лишний: «" + std::string(60, 'b') + "…»"},
    };
    // The words printed on a mismatch are cut to 200 characters, because one case holds a word of
    // 100000.
    for (const auto& c : cases)
        EXPECT_EQ(test::failureOf([&] { parse(c.words); }), c.message)
            << ::testing::PrintToString(c.words).substr(0, 200);
}

// The toolkit aborts on a platform that no plugin provides: refused first, as a mistake.
TEST(CommandLine, RefusesAPlatformTheToolkitWouldAbortOn) {
    // The platforms depend on the plugins installed, so the expected message is built from the
    // same list and not written out. Only "offscreen" is required to be among them.
    const std::vector<std::string> names = platformNames({});
    ASSERT_NE(std::find(names.begin(), names.end(), "offscreen"), names.end())
        << "the plugins' metadata read without loading them";
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    const std::string expected =
        "Параметр -platform ожидает имя графической платформы (" + list + "), а не «";
    // These values hold no usable platform name: some are empty, one has parameters after the
    // colon but no name before it, and ";" separates two empty names. Each is quoted back whole in
    // the message.
    for (const std::string& bad : {std::string("="), std::string(), std::string("nosuch"),
                                   std::string(":fontengine=freetype"), std::string(";")})
        EXPECT_EQ(test::failureOf([&] { parse({"-platform", bad}); }), expected + bad + "»") << bad;
    EXPECT_EQ(test::failureOf([&] {
                  parse({"-platform", std::string(1000, 'p')});
              }),
              expected + std::string(60, 'p') + "…»");
    // Letter case is ignored, parameters after a colon are allowed, and in a list separated by ";"
    // one known name is enough. The value is passed to the toolkit as it was typed, not in the
    // form used for the check.
    for (const char* good :
         {"offscreen", "OFFSCREEN", "offscreen:fontengine=freetype", "nosuch;offscreen"})
        EXPECT_EQ(parse({"-platform", good}).toolkitArguments,
                  (std::vector<std::string>{"-platform", good}))
            << good;
}

TEST(CommandLine, UsageNamesTheFileAndEveryCommand) {
    const std::string text = usage();
    EXPECT_EQ(text.rfind("Использование: kvillar [ПАРАМЕТРЫ] [ФАЙЛ]\n", 0), 0u) << text;
    EXPECT_NE(text.find("  ФАЙЛ  открыть запись из файла (.vcd или .kvr) в окне «Запись»\n"),
              std::string::npos);
    // The spaces around the name make the match a whole word, so a longer command beginning with
    // the same letters does not count. Since the loop runs over the program's own list, a command
    // added there without a line in the usage text fails here.
    for (const std::string& command : commandNames())
        EXPECT_NE(text.find("  kvillar " + command + " "), std::string::npos) << command;
}
