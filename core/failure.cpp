/*
 * Throws the standard failures with fixed kinds and texts, and adds or strips closing periods for
 * display.
 */
#include "core/failure.h"

namespace kv {

void failInvalidInteger(const std::string& text) {
    throw Failure("EConvertError", "'" + text + "' is not a valid integer value");
}

void failInvalidFloat(const std::string& text) {
    throw Failure("EConvertError", "'" + text + "' is not a valid floating point value");
}

void failRangeCheck() {
    throw Failure("ERangeError", "Range check error");
}

void failIntegerOverflow() {
    throw Failure("EIntOverflow", "Integer overflow");
}

std::string withClosingPeriod(const std::string& message) {
    // The cast matters for UTF-8: a Cyrillic letter ends in a byte above 0x7F, which a signed char
    // would make negative, and no period would follow.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

std::string withoutClosingPeriod(std::string message) {
    while (!message.empty() && message.back() == '.') message.pop_back();
    return message;
}

}  // namespace kv
