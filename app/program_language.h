#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv {

// The languages the program speaks: Russian, its source and default, and English. Chosen before
// anything else is done, from the command line's words and the environment (no Qt).
enum class Language { Russian, English };

// "ru" or "en", as --lang takes them; none for anything else.
std::optional<Language> languageNamed(const std::string& name);

// What the user's locale asks for: the first entry of LANGUAGE (a list such as "de:en_GB:ru")
// that names a language the program has, else the first set of LC_ALL, LC_MESSAGES and LANG:
// English when it begins with "en", Russian otherwise ("C" and "POSIX" too). `variable` reads
// the environment; it returns nullptr for a variable that is not set.
Language languageOfEnvironment(const std::function<const char*(const char*)>& variable);

// The language --lang gives among the program's words (after the program's name; a command's
// name first for a command), read by the option parser before anything else is done with them,
// so that the program speaks it from its first word. None when --lang is not given or the
// words are wrong: the locale speaks then, the mistake's report among the rest.
std::optional<Language> languageOption(const std::vector<std::string>& words);

// --lang when given, else the locale's choice.
Language chooseLanguage(const std::vector<std::string>& words,
                        const std::function<const char*(const char*)>& variable);
// The same from main's arguments and this process's environment.
Language chooseLanguage(int argc, const char* const* argv);

}  // namespace kv
