#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "analyzer/engine/analyzer_view.h"

namespace kv {

// The analyzer's windows as plain values, for the analyzer without windows (the command line,
// the guest's checks, benchmarks) and as the base of the tests' view. Everything starts as the
// windows do; a holder with a real sampling timer overrides the three timer calls.
class PlainAnalyzerView : public AnalyzerView, public AnalyzerSettings {
  public:
    RunButton run = RunButton::Stop;

    std::array<std::string, 2> panels;
    std::array<LampColour, 4> lampColours{LampColour::Yellow, LampColour::Yellow,
                                          LampColour::Yellow, LampColour::Yellow};
    std::int32_t timerInterval = kStartSamplingPeriodMs;
    std::optional<std::int64_t> lateness;  // of the tick being run
    Scheduling scheduling;                 // of the sampling timer's thread
    std::function<void()> onStop;          // the engine showed "Стоп" down

    RunButton runButtonDown() const override { return run; }
    void pressStop() override {
        run = RunButton::Stop;
        if (onStop) onStop();
    }
    bool lampsOn() const override { return lamps; }
    bool triggerOn() const override { return trigger; }
    TriggerSource triggerSource() const override { return source; }
    TriggerEdge triggerEdge() const override { return edge; }
    std::string clockPeriodText() const override { return clockPeriod; }
    std::string clockCountText() const override { return clockCount; }
    std::string analysisPeriodText() const override { return analysisPeriod; }
    void setStatusPanel(int panel, const std::string& text) override { panels.at(panel) = text; }
    void setLamp(int input, LampColour colour) override { lampColours.at(input - 1) = colour; }
    void setSamplingPeriod(std::int32_t ms) override { timerInterval = ms; }
    std::int32_t samplingPeriodMs() const override { return timerInterval; }
    std::optional<std::int64_t> tickLatenessNs() const override { return lateness; }
    Scheduling tickScheduling() const override { return scheduling; }
    void tracesChanged() override {}
};

}  // namespace kv
