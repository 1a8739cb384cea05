#pragma once

#include "core/clock.h"
#include "core/instrument_state.h"
#include "generator/serial/hg_comm.h"
#include "generator/serial/scheduler.h"
#include "generator/serial/transmit_stall_watch.h"

namespace kv {

class TForm1;

// Watches output 1 on the serial component at the rate and frame the instrument programmed, and
// has the main window's status bar say so while its device sends nothing. Everything passed in
// must outlive it; it detaches itself from the component when it goes.
class TransmitStallNotice {
  public:
    TransmitStallNotice(const Clock& clock, Scheduler& scheduler, const InstrumentState& state,
                        ThgComm& comm, TForm1& mainWindow);
    ~TransmitStallNotice();
    TransmitStallNotice(const TransmitStallNotice&) = delete;
    TransmitStallNotice& operator=(const TransmitStallNotice&) = delete;

  private:
    ThgComm& comm_;
    TransmitStallWatch watch_;
};

}  // namespace kv
