// The program's language: chosen by --lang or the user's locale, Russian by default, and the
// English catalogue reaching the Qt-free layers' texts and the windows' tr().

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/option_parser.h"
#include "app/program_language.h"
#include "app/program_translation.h"
#include "core/translate.h"

namespace {

using kv::Language;

// Plays the process environment from a map. A name that is absent gives nullptr, while one set to
// "" gives an empty string, so the cases below can tell unset from empty.
Language fromEnvironment(const std::map<std::string, std::string>& variables) {
    return kv::languageOfEnvironment([&](const char* name) -> const char* {
        const auto it = variables.find(name);
        // The pointer reaches into the caller's map, which therefore has to outlive the call.
        return it == variables.end() ? nullptr : it->second.c_str();
    });
}

// Together the rows fix the precedence: LANGUAGE, then LC_ALL, LC_MESSAGES and LANG. LANGUAGE is a
// list read from the left: "de:fr:en" passes over de and fr and gives English despite a Russian
// LANG, while "ru:en" stops at ru.
TEST(LanguageChoice, TheLocaleAsksForEnglishOnlyByAnEnglishName) {
    const struct {
        std::map<std::string, std::string> variables;
        Language expected;
    } cases[] = {
        {{}, Language::Russian},
        {{{"LANG", "C.UTF-8"}}, Language::Russian},
        {{{"LANG", "POSIX"}}, Language::Russian},
        {{{"LANG", "de_DE.UTF-8"}}, Language::Russian},
        {{{"LANG", "en_US.UTF-8"}}, Language::English},
        {{{"LANG", "en"}}, Language::English},
        {{{"LANG", "eno"}}, Language::Russian},  // not "en" followed by a region
        {{{"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "ru_RU.UTF-8"}}, Language::English},
        {{{"LC_ALL", "ru_RU.UTF-8"}, {"LC_MESSAGES", "en_GB.UTF-8"}}, Language::Russian},
        {{{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}}, Language::English},  // empty is unset
        {{{"LANGUAGE", "en_GB:ru"}, {"LANG", "ru_RU.UTF-8"}}, Language::English},
        {{{"LANGUAGE", "de:fr:en"}, {"LANG", "ru_RU.UTF-8"}}, Language::English},
        {{{"LANGUAGE", "ru:en"}, {"LANG", "en_US.UTF-8"}}, Language::Russian},
        // A LANGUAGE without a language of the program leaves the choice to the locale.
        {{{"LANGUAGE", "de:fr"}, {"LANG", "en_US.UTF-8"}}, Language::English},
        {{{"LANGUAGE", ""}, {"LANG", "ru_RU.UTF-8"}}, Language::Russian},
    };
    for (const auto& c : cases) {
        // All rows share one expectation, so the variables are spelled out to tell which row
        // failed; the first row, with none, prints nothing.
        std::string shown;
        for (const auto& [name, value] : c.variables) shown += name + "=" + value + " ";
        EXPECT_EQ(fromEnvironment(c.variables), c.expected) << shown;
    }
}

TEST(LanguageChoice, TheOptionBeatsTheLocaleInTheWindowsAndEveryCommand) {
    // Wrapped in std::string to compare the characters; == on two const char* would compare
    // addresses.
    const auto english = [](const char* name) -> const char* {
        return std::string(name) == "LANG" ? "en_US.UTF-8" : nullptr;
    };
    // With nothing set the choice falls to Russian, so English below can come only from the
    // option.
    const auto none = [](const char*) -> const char* { return nullptr; };
    using Words = std::vector<std::string>;
    EXPECT_EQ(kv::chooseLanguage(Words{}, english), Language::English);
    EXPECT_EQ(kv::chooseLanguage(Words{"--lang", "ru"}, english), Language::Russian);
    EXPECT_EQ(kv::chooseLanguage(Words{"--lang=en"}, none), Language::English);
    EXPECT_EQ(kv::chooseLanguage(Words{"--backend", "sim", "--lang", "en", "x.vcd"}, none),
              Language::English);
    // Each command is tried against an environment that would give the opposite language, so
    // neither result can be the fallback.
    for (const char* command : {"ports", "generate", "capture"}) {
        EXPECT_EQ(kv::chooseLanguage(Words{command, "--lang", "en"}, none), Language::English)
            << command;
        EXPECT_EQ(kv::chooseLanguage(Words{command, "--lang", "ru"}, english), Language::Russian)
            << command;
    }
    // After "--" it is a file's name; a wrong line leaves the choice to the locale, which then
    // tells the mistake.
    EXPECT_EQ(kv::chooseLanguage(Words{"--", "--lang", "en"}, none), Language::Russian);
    EXPECT_EQ(kv::chooseLanguage(Words{"--lang", "de"}, english), Language::English);
    // The valid "--lang en" is dropped too, because a later word makes the whole line wrong; with
    // no locale that leaves Russian.
    EXPECT_EQ(kv::chooseLanguage(Words{"--lang", "en", "--nonsense"}, none), Language::Russian);
}

TEST(LanguageChoice, AValueThatIsNoLanguageIsAMistake) {
    try {
        kv::parseOptions(kv::Scope::Capture, {"--lang", "de"});
        // Reached only if the parser accepts "de"; FAIL() then leaves the test.
        FAIL() << "taken";
    } catch (const kv::UsageError& e) {
        EXPECT_STREQ(e.what(), "Параметр --lang ожидает ru или en, а не «de»");
    }
}

// Provokes the mistake afresh on each call, so its wording shows which translation is in force at
// that moment.
std::string langMistake() {
    try {
        kv::parseOptions(kv::Scope::Windows, {"--lang", "fr"});
    } catch (const kv::UsageError& e) {
        return e.what();
    }
    // Matches no expected message, so a parser that accepted "fr" fails the caller's comparison.
    return "taken";
}

TEST(ProgramTranslation, EnglishReachesTheQtFreeTextsAndTrWhileItLives) {
    {
        // Constructing the object is enough for the parser's own messages;
        // QCoreApplication::translate is checked only after install().
        kv::ProgramTranslation english(Language::English);
        // Before the application object is asked: the command line speaks first.
        EXPECT_EQ(langMistake(), "--lang takes ru or en, not “fr”");
        english.install();
        // The lookup goes by context and exact source text, and "%1" stays in the result because
        // translate() does not fill it in.
        EXPECT_EQ(QCoreApplication::translate("OptionParser",
                                              "Параметр --lang ожидает ru или en, а не «%1»")
                      .toStdString(),
                  "--lang takes ru or en, not “%1”");
        EXPECT_TRUE(english.missingRemark().isEmpty());
    }
    // The block's end destroyed the translation, so both routes must give the Russian source
    // again; translate() returns its source text when no translator knows it.
    EXPECT_EQ(langMistake(), "Параметр --lang ожидает ru или en, а не «fr»");
    EXPECT_EQ(
        QCoreApplication::translate("OptionParser", "Параметр --lang ожидает ru или en, а не «%1»")
            .toStdString(),
        "Параметр --lang ожидает ru или en, а не «%1»");
}

TEST(ProgramTranslation, RussianIsTheSourceAndLoadsNoCatalogue) {
    kv::ProgramTranslation russian(Language::Russian);
    russian.install();
    EXPECT_EQ(langMistake(), "Параметр --lang ожидает ru или en, а не «fr»");
    // The English catalogue is present in the program, so the Russian text above is not due to its
    // absence.
    EXPECT_TRUE(QFile::exists(kv::catalogueResource(Language::English)));
}

}  // namespace
