#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analyzer/ui/main_window.h"
#include "core/backends/console_guard.h"
#include "core/backends/port_devices.h"
#include "core/instrument_state.h"
#include "core/uart_access.h"
#include "portcheck/engine/device_watch.h"
#include "portcheck/engine/system_root.h"

class QSocketNotifier;

namespace kv {

// The serial devices beyond COM1..COM4 in the menu "Порт": listed as they come and go, and the
// one chosen made the instrument's port. On the serial driver it takes the place of the COM
// port in use (given back when a COM port is chosen); the simulation goes on simulating and
// names it; direct register access reaches only the UARTs at COM1..COM4's addresses. A by-id
// adapter that vanishes is taken back when it comes again under its name, with a remark each
// way.
class SerialPortChoice : public QObject {
  public:
    // `devices` is what the serial component opens (kept in step with the backend's own);
    // `root` the system's tree, "" for this system (tests give theirs).
    SerialPortChoice(TForm1& window, InstrumentState& state, UartAccess& uart, PortDevices& devices,
                     ConsoleGuard guard, std::string root = {});
    ~SerialPortChoice() override;

    // What came up since start (an adapter unplugged, plugged in again), in order.
    const std::vector<std::string>& remarks() const { return remarks_; }
    // The device chosen, for a backend whose own account does not name it (the simulation);
    // empty otherwise.
    std::string shownName() const;
    // Runs after a choice or a replug changed what the backend works on.
    void setOnChange(std::function<void()> changed) { changed_ = std::move(changed); }

    // Lists the devices again and takes a returned adapter back; the watch calls it.
    void refresh();

  private:
    void choose(const std::string& path);
    void giveBack();
    void useOnBackend(const std::string& path);
    std::string displayName() const;

    TForm1& window_;
    InstrumentState& state_;
    UartAccess& uart_;
    PortDevices& devices_;
    ConsoleGuard guard_;
    SystemRoot root_;
    DeviceWatch watch_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> changed_;

    std::string chosen_;    // the system path of the device chosen; empty: a COM port
    int slot_ = 0;          // the COM port whose place it took
    std::string slotPath_;  // that port's own device
    bool present_ = true;
    std::vector<std::string> remarks_;
};

}  // namespace kv
