/*
 * Looks texts up through one installed function pointer, falling back to the source text, and
 * fills numbered places in the result. Translation comes first, so the arguments follow the order
 * the translated text chose.
 */
#include "core/translate.h"

#include <atomic>
#include <vector>

namespace kv {

namespace {

// Read on any thread that makes a text, set before they start.
std::atomic<TranslateFunction> installed{nullptr};

}  // namespace

void setTranslateFunction(TranslateFunction function) {
    installed.store(function, std::memory_order_release);
}

std::string translate(const char* context, const char* text) {
    // Loaded once, so the pointer tested is the one called.
    const TranslateFunction function = installed.load(std::memory_order_acquire);
    return function ? function(context, text) : std::string(text);
}

std::string withArguments(const std::string& text, std::initializer_list<std::string> arguments) {
    const std::vector<std::string> given(arguments);
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A single digit is read, so "%12" is the first argument followed by "2". Inserted
        // arguments are not scanned again: a "%1" inside one stays.
        if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const auto index = static_cast<std::size_t>(text[i + 1] - '1');
            if (index < given.size()) {
                result += given[index];
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

}  // namespace kv
