/*
 * Forwards each PeriodicTimer call straight to a TcsHiResTimer it does not own; the pointer must
 * be set first, since no call checks it.
 */
#pragma once

#include "core/periodic_timer.h"
#include "core/qt/hires_timer.h"

namespace kv {

// A TcsHiResTimer as the engines see it.
struct HiResTimerControl final : PeriodicTimer {
    TcsHiResTimer* timer = nullptr;
    bool Enabled() const override { return timer->Enabled(); }
    void setEnabled(bool enabled) override { timer->setEnabled(enabled); }
    void setInterval(int ms) override { timer->setInterval(ms); }
    void setResolution(int ms) override { timer->setResolution(ms); }
};

}  // namespace kv
