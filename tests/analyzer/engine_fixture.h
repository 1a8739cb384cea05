/*
 * Runs a real analyzer engine on a simulated UART, a fake clock and a fake view, so tests decide
 * the inputs, the time and the settings. A test sets input levels, advances the clock itself and
 * calls tick(), which moves no time; the results are read from the engine's traces and record. The
 * engine and the UART access share one instrument state.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "analyzer/engine/analyzer_engine.h"
#include "core/backends/simulated_uart.h"
#include "core/clock.h"
#include "core/uart_registers.h"
#include "tests/analyzer/fake_analyzer_view.h"

namespace kv::test {

inline constexpr std::uint8_t kDcd = uart::kMsrDcd, kDsr = uart::kMsrDsr, kCts = uart::kMsrCts,
                              kRi = uart::kMsrRi;

struct EngineTest : ::testing::Test {
    InstrumentState state;
    FakeClock clock;
    SimulatedUart lines{clock};
    UartAccess uart{state, lines, {}};
    FakeAnalyzerView view;
    AnalyzerEngine engine{state, uart, view, clock};

    EngineTest() {
        // Must come before deriveUartBase(), which works out the base address that setInputs()
        // later uses.
        state.PortNumber = 2;
        uart.deriveUartBase();
        lines.setLoopbackPlug(false);
    }
    void setInputs(std::uint8_t status) { lines.setInputLines(state.UartBase, status); }
    std::uint8_t lastLevels() const { return state.LastStatus & 0xF0; }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) engine.onSamplingTick();
    }
    // Samples held by the traces; all four always hold the same number.
    std::size_t samples() const {
        const auto& t = engine.traces();
        for (const Trace& trace : t) EXPECT_EQ(trace.size(), t[0].size());
        return t[0].size();
    }
    void start(RunButton mode, bool trigger, int limit) {
        // The view is filled in first because startRun() takes its settings from there.
        view.run = mode;
        view.trigger = trigger;
        view.clockCount = std::to_string(limit);
        engine.startRun();
    }
};

}  // namespace kv::test
