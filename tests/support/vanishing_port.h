#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/line_events.h"
#include "core/uart_registers.h"
#include "core/wake_signal.h"

namespace kv::test {

// A port whose device goes away after its first events, as an unplugged adapter does: the
// test hands it the events, says how they are gathered and when the device is gone. A watch
// stopped says Off, as the driver's does. With `wakes`, it hands out a wake descriptor, which
// the test raises with its events and taking them clears, as the serial driver's watcher does.
class VanishingPort final : public UartRegisters, public LineEventSource {
  public:
    std::vector<LineEvent> pending;
    bool gone = false;
    LineEventMode gathering = LineEventMode::Interrupts;
    bool watching = false;
    bool wakes = false;
    WakeSignal wake;
    std::uint8_t readRegister(std::uint16_t) override { return 0; }
    void writeRegister(std::uint16_t, std::uint8_t) override {}
    std::string description() const override { return "test"; }
    LineEventSource* lineEvents() override { return this; }
    void startLineEvents(std::uint16_t) override { watching = true; }
    void stopLineEvents() override { watching = false; }
    std::size_t takeLineEvents(std::vector<LineEvent>& out) override {
        wake.clear();
        out.insert(out.end(), pending.begin(), pending.end());
        const std::size_t n = pending.size();
        pending.clear();
        return n;
    }
    int lineEventWakeFd() const override { return wakes ? wake.fd() : -1; }
    LineEventStatus lineEventStatus() const override {
        LineEventStatus s;
        s.mode = gone ? LineEventMode::Ended : watching ? gathering : LineEventMode::Off;
        s.resolutionNs = 10'000;
        s.resolutionText = "≈ 10 мкс";
        if (gone) s.remarks.push_back("Устройство отключено: события входов прекращены");
        return s;
    }
};

}  // namespace kv::test
