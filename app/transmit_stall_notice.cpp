/*
 * Joins a stall watch to the serial component and the main window: the watch asks one callback how
 * long a number of bytes takes on the line and tells the other when a stall begins or ends.
 */
#include "app/transmit_stall_notice.h"

#include <QString>

#include "analyzer/ui/main_window.h"
#include "core/translate.h"

namespace kv {

TransmitStallNotice::TransmitStallNotice(const Clock& clock, Scheduler& scheduler,
                                         const InstrumentState& state, ThgComm& comm,
                                         TForm1& mainWindow)
    : comm_(comm),
      watch_(
          clock, scheduler,
          [&state](std::size_t bytes) {
              // Read through the reference at each call, so a reprogrammed rate counts at once.
              return frameTimeNs(bytes, state.Divisor, state.LineControl);
          },
          [&mainWindow](bool stalled) {
              // An empty string clears the notice.
              mainWindow.setTransmitNotice(stalled
                                               ? QString::fromStdString(translate(
                                                     "TransmitStallWatch", kTransmitStallNotice))
                                               : QString());
          }) {
    comm_.setTransmitWatch(&watch_);
}

TransmitStallNotice::~TransmitStallNotice() {
    // Runs before watch_ is destroyed, so the component is not left with a dangling pointer.
    comm_.setTransmitWatch(nullptr);
}

}  // namespace kv
