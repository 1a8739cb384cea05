#pragma once

#include "analyzer/ui/main_window.h"
#include "core/uart_registers.h"

namespace kv {

// The main window's backend panel from the backend's account of itself: its description and,
// once it has made remarks (a device without modem lines, say), how many, with the remarks
// themselves in the panel's tooltip and accessible description.
void showBackendPanel(TForm1& window, const UartRegisters& registers);

}  // namespace kv
