/*
 * Builds the help and version texts. helpText() joins the usage line, the command's description,
 * its options and its epilogue, with optionLines() laying out each option.
 */
#include "app/help_text.h"

#include <algorithm>

#include "core/translate.h"

namespace kv {

namespace {

// "  -h, --help  этот текст", the description's further lines indented under it.
std::string optionLines(const OptionSpec& option) {
    std::string head = "  ";
    if (option.shortName) head += std::string("-") + option.shortName + ", ";
    head += option.name;
    // The value's name is translated, but the option's own name is printed as it must be typed.
    if (option.valueName) head += " " + translate("OptionTable", option.valueName);
    std::string text = translate("OptionTable", option.description);
    if (option.more) text += "\n" + option.more();
    std::string lines;
    std::size_t from = 0;
    // Only the first line carries the head: "a\nb" for -h, --help gives "  -h, --help  a" and then
    // "      b". An empty text would give no line at all, not even the head.
    while (from < text.size()) {
        // At the last line find() returns npos, which min() cuts to the text's length.
        const std::size_t end = std::min(text.find('\n', from), text.size());
        lines += (from == 0 ? head + "  " : std::string("      ")) + text.substr(from, end - from) +
                 "\n";
        from = end + 1;
    }
    return lines;
}

}  // namespace

std::string helpText(Scope scope) {
    const CommandSpec& command = commandOf(scope);
    // The leading space belongs to the value, so an empty name leaves no double space in the usage
    // line.
    const std::string name = *command.name ? std::string(" ") + command.name : std::string();
    const std::string operands =
        *command.operands ? " " + translate("OptionTable", command.operands) : std::string();
    std::string text = withArguments(
        translate("HelpText", "Использование: kvillar%1 [ПАРАМЕТРЫ]%2"), {name, operands});
    text += "\n" + command.about();
    if (scope != Scope::Windows) text += "\n";
    text += translate("HelpText", "Параметры:") + "\n";
    for (const OptionSpec* option : optionsOf(scope)) text += optionLines(*option);
    return text + command.epilogue();
}

std::string versionText() {
    return std::string("kvillar ") + KVILLAR_VERSION + "\n";
}

}  // namespace kv
