/*
 * Checks how the engine drives DTR (bit 0, output 2) and RTS (bit 1, output 3) through port 2's
 * modem control register at 0x2FC. A level button rebuilds the register from both levels in the
 * view plus 0x08, while a square wave tick flips one bit of the shadow in state.ModemControl. The
 * tests call the engine's handlers directly instead of waiting for timers, then read the results
 * from the register access log.
 */
#include <gtest/gtest.h>

#include "tests/generator/engine_fixture.h"

using namespace kv;
using namespace kv::test;

namespace {

struct HandshakeLines : GeneratorFixture {
    std::vector<std::uint8_t> modemControlWrites() const { return writesTo(regs, 0x2FC); }
    FakeTimer& timer2() { return view.toggles[0]; }
    FakeTimer& timer3() { return view.toggles[1]; }
};

}  // namespace

TEST_F(HandshakeLines, LevelButtonsRebuildTheWholeRegister) {
    view.high = {true, false};
    engine.setLevel(HandshakeOutput::Output2);
    view.high = {true, true};
    engine.setLevel(HandshakeOutput::Output3);
    view.high = {false, true};
    engine.setLevel(HandshakeOutput::Output2);
    EXPECT_EQ(modemControlWrites(), (std::vector<std::uint8_t>{0x09, 0x0B, 0x0A}));
}

// No level button has run yet, so 0x08 is absent and the three ticks flip bit 1 from 0. The later
// output 2 tick flips bit 0 of the 0x02 left behind, giving 0x03.
TEST_F(HandshakeLines, SquareWaveTogglesTheShadowFromItsPresentLevel) {
    engine.startSquareWave(HandshakeOutput::Output3);
    EXPECT_EQ(timer3().log, (std::vector<std::string>{"interval 500", "resolution 500", "enable"}));
    for (int i = 0; i < 3; ++i) engine.onSquareWaveTick(HandshakeOutput::Output3);
    EXPECT_EQ(modemControlWrites(), (std::vector<std::uint8_t>{0x02, 0x00, 0x02}));

    view.toggleIntervals[0] = "1000";
    engine.startSquareWave(HandshakeOutput::Output2);
    EXPECT_EQ(timer2().interval, 1000);
    EXPECT_EQ(timer2().resolution, 1000);
    engine.onSquareWaveTick(HandshakeOutput::Output2);
    EXPECT_EQ(modemControlWrites().back(), 0x03);
}

TEST_F(HandshakeLines, ALevelButtonStopsItsOwnSquareWaveOnly) {
    engine.startSquareWave(HandshakeOutput::Output2);
    engine.startSquareWave(HandshakeOutput::Output3);
    engine.onSquareWaveTick(HandshakeOutput::Output2);  // DTR up
    engine.setLevel(
        HandshakeOutput::Output3);  // output 3 "0": rewrites DTR from output 2's "1" button
    EXPECT_TRUE(timer2().enabled);
    EXPECT_FALSE(timer3().enabled);
    EXPECT_EQ(modemControlWrites().back(), 0x08);

    // Raises DTR again (0x08 to 0x09), so the final 0x08 can only come from the level button's own
    // write.
    engine.onSquareWaveTick(HandshakeOutput::Output2);
    engine.setLevel(HandshakeOutput::Output2);  // output 2 "0" during its square wave
    EXPECT_FALSE(timer2().enabled);
    EXPECT_EQ(state.ModemControl & 0x01, 0);
    EXPECT_EQ(modemControlWrites().back(), 0x08);
}

TEST_F(HandshakeLines, IntervalCaptionThatIsNotANumberFails) {
    view.toggleIntervals[1] = "пол";
    EXPECT_EQ(failureOf([&] { engine.startSquareWave(HandshakeOutput::Output3); }),
              "'пол' is not a valid integer value");
    EXPECT_FALSE(timer3().enabled);
}

TEST_F(HandshakeLines, StartingOutputOneReassertsTheLevels) {
    engine.startSquareWave(HandshakeOutput::Output2);
    engine.onSquareWaveTick(HandshakeOutput::Output2);
    view.high = {false, true};
    // The tick left 0x01. The start rebuilds from the buttons, so 0x0A lowers DTR although its
    // square wave keeps running.
    engine.startContinuous();
    EXPECT_EQ(modemControlWrites(), (std::vector<std::uint8_t>{0x01, 0x0A}));
    EXPECT_TRUE(timer2().enabled);
}
