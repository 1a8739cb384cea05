#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analyzer/engine/analyzer_view.h"

namespace kv::test {

// The windows' controls as plain fields, with a record of what the engine did to them.
struct FakeAnalyzerView : AnalyzerView {
    RunButton run = RunButton::Stop;
    bool lamps = true;
    bool trigger = false;
    TriggerSource source = TriggerSource::Input4;
    TriggerEdge edge = TriggerEdge::Rising;
    std::string clockPeriod = "50";
    std::string clockCount = "50";
    std::string analysisPeriod = "2500";

    std::array<std::string, 2> panels;
    std::array<LampColour, 4> lampColours{LampColour::Yellow, LampColour::Yellow,
                                          LampColour::Yellow, LampColour::Yellow};
    std::vector<std::int32_t> samplingPeriods;
    std::int32_t timerInterval = 100;      // the sampling timer's, as it starts
    std::optional<std::int64_t> lateness;  // of the tick being run
    int lampWrites = 0;

    RunButton runButtonDown() const override { return run; }
    void pressStop() override { run = RunButton::Stop; }
    bool lampsOn() const override { return lamps; }
    bool triggerOn() const override { return trigger; }
    TriggerSource triggerSource() const override { return source; }
    TriggerEdge triggerEdge() const override { return edge; }
    std::string clockPeriodText() const override { return clockPeriod; }
    std::string clockCountText() const override { return clockCount; }
    std::string analysisPeriodText() const override { return analysisPeriod; }
    void setStatusPanel(int panel, const std::string& text) override { panels.at(panel) = text; }
    void setLamp(int input, LampColour colour) override {
        lampColours.at(input - 1) = colour;
        ++lampWrites;
    }
    void setSamplingPeriod(std::int32_t ms) override {
        samplingPeriods.push_back(ms);
        timerInterval = ms;
    }
    std::int32_t samplingPeriodMs() const override { return timerInterval; }
    std::optional<std::int64_t> tickLatenessNs() const override { return lateness; }
    void tracesChanged() override {}
};

}  // namespace kv::test
