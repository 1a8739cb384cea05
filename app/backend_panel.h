#pragma once

#include <QTimer>
#include <functional>
#include <string>

#include "analyzer/ui/main_window.h"
#include "app/port_choice.h"
#include "core/uart_registers.h"

namespace kv {

// The main window's backend panel from the backend's account of itself: its description and,
// once it has made remarks (a device without modem lines, say), how many, with the remarks
// themselves in the panel's tooltip and accessible description.
// With a port choice, its remarks follow the backend's, and a device the backend does not name
// itself (the simulation's) is named after it.
void showBackendPanel(TForm1& window, const UartRegisters& registers,
                      const SerialPortChoice* choice = nullptr);

// Keeps the backend panel following the backend while the program runs: the account changes
// with the port in use, the bit rate the serial driver really runs at, a device that went away
// and new remarks. Each refresh also hands the description to `described`.
class BackendPanelFollower {
  public:
    static constexpr int kRefreshMs = 500;

    BackendPanelFollower(TForm1& window, const UartRegisters& registers,
                         std::function<void(const std::string&)> described = {},
                         const SerialPortChoice* choice = nullptr);

  private:
    QTimer timer_;
};

}  // namespace kv
