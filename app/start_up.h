#pragma once

#include <string>

#include "app/screenshots.h"
#include "core/clock.h"
#include "core/instrument_state.h"
#include "core/uart_access.h"
#include "generator/engine/serial_port.h"

class QWidget;

namespace kv {

// The five windows, created in the order the instrument has always created them; a creation
// handler's failure is kept for showMainWindow (Windows::startUpFailures) and start-up goes on.
// A window failing while it is constructed is the "Application Error" report and the end of the
// program. The record's viewer, the pattern editor and the help follow them. The main window is
// not shown yet.
Windows createWindows(InstrumentState& state, UartAccess& uart, const Clock& clock,
                      SerialPort& serialPort);

// Shows the main window, then reports what the creation handlers failed with over it, one box
// per text.
void showMainWindow(Windows& windows);

// The port check's window, shown by "Порт" → "Проверить порты…", with F1 like every window.
void addPortsWindow(const Windows& windows, QWidget* ports);

// The record file of the command line: the viewer is shown with it opened, as "Файл" →
// "Открыть запись…" opens one. A file that cannot be read is reported in the error box, and the
// viewer goes on showing the analyzer's own record.
void openRecordFile(const Windows& windows, const std::string& path);

// The windows go before the hardware they use.
void destroyWindows(Windows& windows);

}  // namespace kv
