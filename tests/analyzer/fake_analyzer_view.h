#pragma once

#include <cstdint>
#include <vector>

#include "analyzer/engine/plain_analyzer_view.h"

namespace kv::test {

// The windows' controls as plain fields, with a record of what the engine did to them.
struct FakeAnalyzerView : PlainAnalyzerView {
    std::vector<std::int32_t> samplingPeriods;
    int lampWrites = 0;

    void setLamp(int input, LampColour colour) override {
        PlainAnalyzerView::setLamp(input, colour);
        ++lampWrites;
    }
    void setSamplingPeriod(std::int32_t ms) override {
        samplingPeriods.push_back(ms);
        PlainAnalyzerView::setSamplingPeriod(ms);
    }
};

}  // namespace kv::test
