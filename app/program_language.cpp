/*
 * Picks a Language from plain text, without keeping anything between calls. The option words are
 * tried first and the environment only when they give no language; Russian is the answer when
 * neither decides. The environment is reached through a lookup function passed in, so only the
 * argc/argv overload, which supplies std::getenv, depends on the running process.
 */
#include "app/program_language.h"

#include <cstdlib>
#include <string_view>

#include "app/option_parser.h"

namespace kv {

namespace {

bool beginsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// "en", "en_GB.UTF-8", "en-US" are English; "ru_RU.UTF-8" Russian; anything else neither.
std::optional<Language> languageOfLocaleName(std::string_view name) {
    for (const auto& [prefix, language] : {std::pair{std::string_view("en"), Language::English},
                                           std::pair{std::string_view("ru"), Language::Russian}}) {
        if (!beginsWith(name, prefix)) continue;
        const std::string_view rest = name.substr(prefix.size());
        // The prefix must end the name or meet a separator: "en_GB" leaves "_GB" and matches,
        // while "eng" leaves "g" and does not.
        if (rest.empty() || rest.front() == '_' || rest.front() == '-' || rest.front() == '.' ||
            rest.front() == '@')
            return language;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Language> languageNamed(const std::string& name) {
    if (name == "ru") return Language::Russian;
    if (name == "en") return Language::English;
    return std::nullopt;
}

Language languageOfEnvironment(const std::function<const char*(const char*)>& variable) {
    if (const char* list = variable("LANGUAGE")) {
        std::string_view rest(list);
        // For "de:en_GB:ru", "de" gives nothing, the rest becomes "en_GB:ru", and "en_GB" returns
        // English. Empty entries are passed over the same way.
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            if (const auto language = languageOfLocaleName(rest.substr(0, colon))) return *language;
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = variable(name);
        // An empty value counts as unset. The first non-empty one decides alone: LC_ALL=C gives
        // Russian even with LANG=en_US.
        if (!value || !*value) continue;
        return languageOfLocaleName(value) == Language::English ? Language::English
                                                                : Language::Russian;
    }
    return Language::Russian;
}

std::optional<Language> languageOption(const std::vector<std::string>& words) {
    const CommandSpec* command = words.empty() ? nullptr : commandNamed(words.front());
    const bool windows = command == nullptr || command->scope == Scope::Windows;
    try {
        const ParsedOptions parsed =
            parseOptions(windows ? Scope::Windows : command->scope,
                         std::vector<std::string>(words.begin() + (windows ? 0 : 1), words.end()));
        // An unknown name, as in "--lang de", gives the same empty result as no --lang.
        if (const auto name = parsed.value("--lang")) return languageNamed(*name);
    } catch (const UsageError&) {
    }
    return std::nullopt;
}

Language chooseLanguage(const std::vector<std::string>& words,
                        const std::function<const char*(const char*)>& variable) {
    if (const auto language = languageOption(words)) return *language;
    return languageOfEnvironment(variable);
}

Language chooseLanguage(int argc, const char* const* argv) {
    // With argc 0 both ends are argv, so the list is empty.
    const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    return chooseLanguage(words, [](const char* name) { return std::getenv(name); });
}

}  // namespace kv
