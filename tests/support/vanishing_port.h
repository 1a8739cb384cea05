#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/line_events.h"
#include "core/uart_registers.h"

namespace kv::test {

// A port whose device goes away after its first events, as an unplugged adapter does: the
// test hands it the events, says how they are gathered and when the device is gone. A watch
// stopped says Off, as the driver's does.
class VanishingPort final : public UartRegisters, public LineEventSource {
  public:
    std::vector<LineEvent> pending;
    bool gone = false;
    LineEventMode gathering = LineEventMode::Interrupts;
    bool watching = false;
    std::uint8_t readRegister(std::uint16_t) override { return 0; }
    void writeRegister(std::uint16_t, std::uint8_t) override {}
    std::string description() const override { return "test"; }
    LineEventSource* lineEvents() override { return this; }
    void startLineEvents(std::uint16_t) override { watching = true; }
    void stopLineEvents() override { watching = false; }
    std::size_t takeLineEvents(std::vector<LineEvent>& out) override {
        out.insert(out.end(), pending.begin(), pending.end());
        const std::size_t n = pending.size();
        pending.clear();
        return n;
    }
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
