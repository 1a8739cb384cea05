#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/line_events.h"
#include "core/uart_registers.h"

namespace kv::test {

// A port whose device goes away after its first events, as an unplugged adapter does: the
// test hands it the events and says when it is gone.
class VanishingPort final : public UartRegisters, public LineEventSource {
  public:
    std::vector<LineEvent> pending;
    bool gone = false;
    std::uint8_t readRegister(std::uint16_t) override { return 0; }
    void writeRegister(std::uint16_t, std::uint8_t) override {}
    std::string description() const override { return "test"; }
    LineEventSource* lineEvents() override { return this; }
    void startLineEvents(std::uint16_t) override {}
    void stopLineEvents() override {}
    std::size_t takeLineEvents(std::vector<LineEvent>& out) override {
        out.insert(out.end(), pending.begin(), pending.end());
        const std::size_t n = pending.size();
        pending.clear();
        return n;
    }
    LineEventStatus lineEventStatus() const override {
        LineEventStatus s;
        s.mode = gone ? LineEventMode::Ended : LineEventMode::Interrupts;
        s.resolutionNs = 10'000;
        s.resolutionText = "≈ 10 мкс";
        if (gone) s.remarks.push_back("Устройство отключено: события входов прекращены");
        return s;
    }
};

}  // namespace kv::test
