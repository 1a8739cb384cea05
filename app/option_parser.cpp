/*
 * Turns the words of a command line into ParsedOptions, by the option rows that the given scope
 * takes. Parser::run walks the words and sends each to the long, short or operand branch; they
 * share the index i_, which moves on when a branch takes the next word as a value. A mistake does
 * not stop the walk: the first one is kept and thrown at the end, so that a later --help can still
 * win. The result points into the option table and copies no rows.
 */
#include "app/option_parser.h"

#include <algorithm>

#include "app/program_language.h"
#include "core/backends/backend_options.h"
#include "core/translate.h"

namespace kv {

namespace {

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool startsWith(const std::string& word, const std::string& prefix) {
    return word.rfind(prefix, 0) == 0;
}

// Good for one run(): ended_, parsed_ and mistake_ are not reset. words_ is a reference, so the
// vector has to outlive the parser.
class Parser {
  public:
    Parser(Scope scope, const std::vector<std::string>& words)
        : scope_(scope), words_(words), options_(optionsOf(scope)) {}

    ParsedOptions run() {
        for (i_ = 0; i_ < words_.size(); ++i_) {
            const std::string& word = words_[i_];
            // The order of the tests matters: "--" also starts with "--", so it is compared before
            // the long options. A lone "-" is too short for the short branch and becomes an
            // operand.
            if (ended_)
                takeOperand(word);
            else if (word == "--")
                end();
            else if (startsWith(word, "--"))
                takeLong(word);
            else if (word.size() > 1 && word[0] == '-')
                takeShort(word);
            else
                takeOperand(word);
        }
        if (!ended_) end();
        // Help asked for is given whatever else is wrong: it is what the user needs then.
        if (mistake_ && !parsed_.help) throw UsageError(*mistake_);
        return parsed_;
    }

  private:
    bool windows() const { return scope_ == Scope::Windows; }

    // "Неизвестный параметр командной строки: «-x»" for the windows, "... команды capture: ..."
    // for a command.
    std::string unknownText(const std::string& word) const {
        if (windows())
            return withArguments(
                translate("OptionParser", "Неизвестный параметр командной строки: «%1»"),
                {echoedValue(word)});
        return withArguments(translate("OptionParser", "Неизвестный параметр команды %1: «%2»"),
                             {commandOf(scope_).name, echoedValue(word)});
    }

    // A word after a command's options; the windows take it as the record file.
    std::string extraText(const std::string& word) const {
        return withArguments(translate("OptionParser", "Лишний параметр команды %1: «%2»"),
                             {commandOf(scope_).name, echoedValue(word)});
    }

    std::string valueMissingText(const std::string& written) const {
        return withArguments(translate("OptionParser", "Параметру %1 не хватает значения"),
                             {written});
    }

    void end() {
        ended_ = true;
        parsed_.operandsBeforeEnd = parsed_.operands.size();
    }

    void mistake(const std::string& message) {
        if (!mistake_) mistake_ = message;
    }

    // Searches the rows of this scope, so --duration finds the generator's row or the capture's,
    // whichever applies. The whole word is compared: "-h" matches, "-hx" does not.
    const OptionSpec* find(const std::string& name) const {
        for (const OptionSpec* o : options_)
            if (name == o->name || (o->shortName && name == std::string("-") + o->shortName))
                return o;
        return nullptr;
    }

    void takeLong(const std::string& word) {
        // The first "=" splits, so --com=2=/dev/ttyUSB0 gives the name --com and the value
        // 2=/dev/ttyUSB0. Without "=" the position is npos and substr returns the whole word.
        const auto equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const OptionSpec* option = find(name);
        if (!option) return mistake(unknownText(name));
        if (equals == std::string::npos) return take(*option, name);
        if (!option->valueName)
            return mistake(withArguments(
                translate("OptionParser", "Параметр %1 не принимает значения"), {name}));
        record(*option, word.substr(equals + 1));
    }

    void takeShort(const std::string& word) {
        if (const OptionSpec* option = find(word)) return take(*option, word);
        if (windows() && takeToolkit(word)) return;
        mistake(unknownText(word));
    }

    // A toolkit's option with its value, taken as the toolkit takes it: the next word,
    // whatever it looks like.
    bool takeToolkit(const std::string& word) {
        const ToolkitOptions& toolkit = toolkitOptions();
        const bool prefixed =
            std::any_of(toolkit.prefixes.begin(), toolkit.prefixes.end(),
                        [&](const std::string& p) { return startsWith(word, p); });
        if (listed(toolkit.flags, word) || prefixed) {
            parsed_.toolkitArguments.push_back(word);
            return true;
        }
        // False leaves the word to takeShort, which reports it as unknown; a missing value returns
        // true because the word itself was recognised.
        if (!listed(toolkit.withValue, word)) return false;
        if (i_ + 1 >= words_.size()) {
            mistake(valueMissingText(word));
            return true;
        }
        parsed_.toolkitArguments.push_back(word);
        parsed_.toolkitArguments.push_back(words_[++i_]);
        return true;
    }

    // An option written without "=": its value, if it takes one, is the next word.
    void take(const OptionSpec& option, const std::string& written) {
        if (!option.valueName) return record(option, {});
        if (i_ + 1 >= words_.size()) return mistake(valueMissingText(written));
        // The next word is taken even if it begins with a dash: "--out -" gives the value "-", and
        // "--out --edges" gives "--edges".
        record(option, words_[++i_]);
    }

    // --help and --version become flags and are not put in given, so has("--help") is false even
    // when it was written. Apart from the language name, values are stored as text without being
    // interpreted.
    void record(const OptionSpec& option, const std::string& value) {
        const std::string name = option.name;
        if (name == "--help")
            parsed_.help = true;
        else if (name == "--version")
            parsed_.version = true;
        else if (name == "--lang" && !languageNamed(value))
            mistake(withArguments(
                translate("OptionParser", "Параметр --lang ожидает ru или en, а не «%1»"),
                {echoedValue(value)}));
        else
            parsed_.given.push_back({&option, value});
    }

    // For a command, the operands text of its row decides: if it is empty, the word is a mistake.
    // The number of operands is not limited here.
    void takeOperand(const std::string& word) {
        if (windows() || *commandOf(scope_).operands != '\0')
            parsed_.operands.push_back(word);
        else
            mistake(extraText(word));
    }

    const Scope scope_;
    const std::vector<std::string>& words_;
    const std::vector<const OptionSpec*> options_;
    std::size_t i_ = 0;
    bool ended_ = false;  // "--" was given: every word after it is an operand
    ParsedOptions parsed_;
    std::optional<std::string> mistake_;
};

}  // namespace

bool ParsedOptions::has(const std::string& name) const {
    return std::any_of(given.begin(), given.end(),
                       [&](const GivenOption& g) { return name == g.option->name; });
}

// A flag that was given yields an empty string, one that was not given yields nullopt.
std::optional<std::string> ParsedOptions::value(const std::string& name) const {
    std::optional<std::string> last;
    for (const GivenOption& g : given)
        if (name == g.option->name) last = g.value;
    return last;
}

std::vector<std::string> ParsedOptions::values(const std::string& name) const {
    std::vector<std::string> all;
    for (const GivenOption& g : given)
        if (name == g.option->name) all.push_back(g.value);
    return all;
}

ParsedOptions parseOptions(Scope scope, const std::vector<std::string>& words) {
    return Parser(scope, words).run();
}

}  // namespace kv
