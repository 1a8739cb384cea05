// Cost of one analyzer tick while the traces are short and while they hold a full sweep.
// Prints: tick_cost short_ns=X long_ns=Y ratio=R
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "analyzer/engine/analyzer_engine.h"
#include "core/uart_registers.h"

namespace {

// Lines that change on every read, so every input's trace takes both characters.
class ToggledLines : public kv::UartRegisters {
  public:
    std::uint8_t readRegister(std::uint16_t) override { return status_ = ~status_ & 0xF0; }
    void writeRegister(std::uint16_t, std::uint8_t) override {}
    std::string description() const override { return "bench"; }

  private:
    std::uint8_t status_ = 0;
};

class QuietView : public kv::AnalyzerView {
  public:
    kv::RunButton runButtonDown() const override { return kv::RunButton::Continuous; }
    void pressStop() override {}
    bool lampsOn() const override { return true; }
    bool triggerOn() const override { return false; }
    kv::TriggerSource triggerSource() const override { return kv::TriggerSource::Input4; }
    kv::TriggerEdge triggerEdge() const override { return kv::TriggerEdge::Rising; }
    std::string clockPeriodText() const override { return "1"; }
    std::string clockCountText() const override { return "65535"; }
    std::string analysisPeriodText() const override { return "65535"; }
    void setStatusPanel(int, const std::string&) override {}
    void setLamp(int, kv::LampColour) override {}
    void setSamplingPeriod(std::int32_t) override {}
    void tracesChanged() override {}
};

using Clock = std::chrono::steady_clock;

constexpr int kBatch = 8;     // ticks timed together
constexpr int kRounds = 400;  // batches per length; the median is reported

// Median cost of a tick taken while the traces hold about `length` samples. A continuous
// free-running sweep of 65535 clocks lets the traces grow; each round starts a fresh run and
// ticks up to the length untimed, then times one batch.
double tickCostNs(std::size_t length) {
    kv::InstrumentState state;
    state.PortNumber = 2;
    ToggledLines lines;
    kv::UartAccess uart(state, lines, {});
    uart.DeriveUartBase();
    QuietView view;
    kv::AnalyzerEngine engine(state, uart, view);

    std::vector<double> perTick;
    perTick.reserve(kRounds);
    for (int round = 0; round < kRounds; ++round) {
        engine.SpeedButton2Click();
        while (engine.traces()[0].size() + kBatch < length) engine.csHiResTimer1Timer();
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) engine.csHiResTimer1Timer();
        const auto t1 = Clock::now();
        perTick.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / kBatch);
    }
    std::nth_element(perTick.begin(), perTick.begin() + kRounds / 2, perTick.end());
    return perTick[kRounds / 2];
}

}  // namespace

int main() {
    tickCostNs(65535);  // warm up
    const double shortNs = tickCostNs(10);
    const double longNs = tickCostNs(65535);
    std::printf("tick_cost short_ns=%.1f long_ns=%.1f ratio=%.2f\n", shortNs, longNs,
                longNs / shortNs);
    return 0;
}
