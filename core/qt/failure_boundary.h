#pragma once

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace kv {

// The application title, shown on every error box.
inline constexpr const char* kApplicationTitle = "Квиллар";

// Shows the modal error box for a failure (title kApplicationTitle, the "." rule applied).
// While the box for a message is open, the same message raised again (a failure recurring on
// every tick) opens no second box.
void reportFailure(const std::exception& failure);

// Tests replace the modal box with a recorder; pass an empty function to restore the box.
using FailurePresenter = std::function<void(const std::string& shownText)>;
void setFailurePresenter(FailurePresenter presenter);

// A plain modal message box with an OK button (the "Bug!" box of the port table).
void showMessageBox(const std::string& text, const std::string& caption);
using MessageBoxPresenter =
    std::function<void(const std::string& text, const std::string& caption)>;
void setMessageBoxPresenter(MessageBoxPresenter presenter);

// The one handler boundary: every user action, creation handler and tick runs through it.
// A failure stops the handler, keeps what it already changed, and is reported; the event loop
// goes on.
template <class F>
void guarded(F&& handler) noexcept {
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& failure) {
        reportFailure(failure);
    } catch (...) {
        reportFailure(std::runtime_error("Unknown failure"));
    }
}

// The "Application Error" report for a failure outside the handler boundary (a window failing
// to construct before the event loop runs): shows the box, then ends the process with exit
// code 1.
[[noreturn]] void reportApplicationErrorAndExit(const std::exception& failure);

// Text of that report: "Exception <kind> in module <module> at <address>.\n<message>[.]"
std::string applicationErrorText(const std::exception& failure, const std::string& moduleName,
                                 const void* address);

}  // namespace kv
