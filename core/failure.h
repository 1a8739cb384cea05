#pragma once

#include <stdexcept>
#include <string>

namespace kv {

// Every failure the instrument reports is one of these: the message is shown to the user as it
// stands, the kind names the failure class in the "Application Error" report.
class Failure : public std::runtime_error {
  public:
    Failure(std::string kind, const std::string& message)
        : std::runtime_error(message), kind_(std::move(kind)) {}
    explicit Failure(const std::string& message) : Failure("Exception", message) {}

    const std::string& kind() const { return kind_; }

  private:
    std::string kind_;
};

// The standard failures of the number conversions and checked arithmetic.
[[noreturn]] void failInvalidInteger(const std::string& text);
[[noreturn]] void failInvalidFloat(const std::string& text);
[[noreturn]] void failRangeCheck();
[[noreturn]] void failIntegerOverflow();

// The text an error box shows for a message: a "." is added when the last character sorts
// after ".", so "Range check error" reads "Range check error." and "Готово!" stays as it is.
std::string withClosingPeriod(const std::string& message);
// A message with its closing periods taken off, for a clause to follow it.
std::string withoutClosingPeriod(std::string message);

}  // namespace kv
