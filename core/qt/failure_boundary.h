#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace kv {

// The application title, shown on every error box (in the program's language, see
// showModalBox).
inline constexpr const char* kApplicationTitle = QT_TRANSLATE_NOOP("FailureBoundary", "Квиллар");

// Shows the modal error box for a failure (title kApplicationTitle, the "." rule applied).
// While the box for a message is open, the same message raised again (a failure recurring on
// every tick) opens no second box.
void reportFailure(const std::exception& failure);

// The failure of a tick of `source` (a timer): its box opens once per episode of a recurring
// failure (see FailureEpisodes), and the failure is announced while it recurs.
void reportTickFailure(const void* source, const std::exception& failure);
// A tick of `source` ran to its end: the failure it kept raising, if any, no longer recurs.
void tickCompleted(const void* source);
// A user action runs: from now on every failure may open its box again.
void userActionStarts();

// Announces the failure that recurs on the ticks, so that a window can say why nothing moves.
class RecurringFailure : public QObject {
    Q_OBJECT
  public:
    static RecurringFailure& instance();
    // The text as its box shows it; empty when no failure recurs.
    const QString& text() const { return text_; }
    void setText(const QString& text);

  signals:
    void changed(const QString& text);

  private:
    QString text_;
};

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
// goes on. This form serves creation handlers and window events: each failure opens its box.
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

// The boundary of a user action (a click, a menu choice, typing): it ends every episode of a
// recurring tick failure before it runs, and its own failure always opens its box.
template <class F>
void guardedUserAction(F&& handler) noexcept {
    userActionStarts();
    guarded(std::forward<F>(handler));
}

// The boundary of a tick of `source`: a failure that recurs on every tick opens its box once.
template <class F>
void guardedTick(const void* source, F&& handler) noexcept {
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& failure) {
        reportTickFailure(source, failure);
        return;
    } catch (...) {
        reportTickFailure(source, std::runtime_error("Unknown failure"));
        return;
    }
    tickCompleted(source);
}

// The "Application Error" report for a failure outside the handler boundary (a window failing
// to construct before the event loop runs): shows the box, then ends the process with exit
// code 1.
[[noreturn]] void reportApplicationErrorAndExit(const std::exception& failure);

// Text of that report: "Exception <kind> in module <module> at <address>.\n<message>[.]"
std::string applicationErrorText(const std::exception& failure, const std::string& moduleName,
                                 const void* address);

}  // namespace kv
