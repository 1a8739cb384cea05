// The start of a capture, free or on its trigger, allocates nothing: the record and the traces
// are made when the engine is and when the run starts, never by a sample. Its own program: it
// counts the allocations of the whole process.

#include <gtest/gtest.h>

#include "tests/analyzer/engine_fixture.h"
#include "tests/support/allocation_counter.h"

using namespace kv;
using kv::test::EngineTest;
using kv::test::kDsr;

namespace {

struct CaptureStart : EngineTest {
    // Allocations made by `ticks` ticks of one simulated ms each, DSR toggled every `toggle`.
    long allocationsOver(int ticks, int toggle) {
        long made = 0;
        std::uint8_t inputs = 0;
        const test::AllocationCount count;
        for (int i = 0; i < ticks; ++i) {
            if (toggle > 0 && i % toggle == 0) {
                inputs ^= kDsr;
                setInputs(inputs);
            }
            clock.advanceMs(1);
            tick();
        }
        made = count.now();
        return made;
    }
};

}  // namespace

TEST_F(CaptureStart, FreeRunsAllocateNothingFromTheirFirstSample) {
    const struct {
        RunButton mode;
        int limit;
        int ticks;
    } cases[] = {
        {RunButton::Single, 50, 60},         // one sweep, then stopped
        {RunButton::Continuous, 50, 400},    // eight sweeps
        {RunButton::Continuous, 0, 200},     // a sweep per tick
        {RunButton::Single, 65535, 70'000},  // the longest sweep
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        view.lateness = 100'000;  // the paces are counted too
        start(c.mode, false, c.limit);
        EXPECT_EQ(allocationsOver(c.ticks, 7), 0);
        EXPECT_GT(engine.record().size(), 0u);
    }
}

TEST_F(CaptureStart, TriggeredCapturesAllocateNothingFromTheTriggerSample) {
    view.source = TriggerSource::Input2;
    start(RunButton::Continuous, true, 20);
    // DSR rises every 60 ticks: a capture of 21 samples each time, re-armed in between.
    EXPECT_EQ(allocationsOver(600, 30), 0);
    EXPECT_EQ(engine.record().endSweep(), 10u);
    EXPECT_EQ(engine.record().size(), 210u);
}
