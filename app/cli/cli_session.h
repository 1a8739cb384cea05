#pragma once

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/hardware.h"
#include "core/backends/backend_options.h"
#include "core/backends/direct_io_backend.h"
#include "core/clock.h"
#include "core/instrument_state.h"
#include "core/uart_access.h"

class QSocketNotifier;

namespace kv {

// What a command that works on the port needs, in the order the program takes it: the I/O port
// permission (asked before any thread exists, or every capability given up), an event loop
// without a display, the hardware of the chosen backend, and failures printed on standard error
// in the program's words. Ctrl-C (SIGINT), SIGTERM and SIGHUP (the terminal or the SSH session
// closed) call onInterrupt on the event loop; a pipe whose reader is gone is a write error, not
// the end of the program. The backend's remarks, which the windows list in their backend panel,
// are printed on standard error as they come.
class CliSession {
  public:
    CliSession(int& argc, char** argv, const BackendOptions& options, int port);
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    Hardware& hardware() { return *hardware_; }
    UartAccess& uart() { return *uart_; }
    InstrumentState& state() { return state_; }
    const Clock& clock() const { return clock_; }

    // Runs the event loop until finish(); the status of the first finish() wins.
    int exec();
    void finish(int status);
    bool finished() const { return status_.has_value(); }

    // "kvillar: <message>" on standard error, then the loop ends with status 1.
    void fail(const std::string& message);
    // Runs a handler; a failure is reported by fail().
    bool run(const std::function<void()>& handler);

    // "kvillar: <remark>" on standard error for each remark of the backend not printed yet; the
    // number printed. Also on every finish, so that none is left unsaid.
    int printNewRemarks();
    // One remark, printed once however often it is given; false when it was printed before.
    bool printRemark(const std::string& remark);

    // DTR and RTS stay as they are when the program ends (the serial driver would drop them as
    // it closes the device).
    void keepModemLinesAtExit() { keepLines_ = true; }

    std::function<void()> onInterrupt;

  private:
    void interrupted();

    std::optional<DirectIoAccess> directIo_;
    std::unique_ptr<QCoreApplication> app_;
    SteadyClock clock_;
    std::unique_ptr<Hardware> hardware_;
    InstrumentState& state_;
    std::unique_ptr<UartAccess> uart_;
    std::unique_ptr<QSocketNotifier> interruptNotifier_;
    std::optional<int> status_;
    bool keepLines_ = false;
    std::vector<std::string> remarksPrinted_;
};

}  // namespace kv
