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
    engine.SpeedButton13Click();
    view.high = {true, true};
    engine.SpeedButton14Click();
    view.high = {false, true};
    engine.SpeedButton13Click();
    EXPECT_EQ(modemControlWrites(), (std::vector<std::uint8_t>{0x09, 0x0B, 0x0A}));
}

TEST_F(HandshakeLines, SquareWaveTogglesTheShadowFromItsPresentLevel) {
    engine.SpeedButton16Click();
    EXPECT_EQ(timer3().log, (std::vector<std::string>{"interval 500", "resolution 500", "enable"}));
    for (int i = 0; i < 3; ++i) engine.csHiResTimer3Timer();
    EXPECT_EQ(modemControlWrites(), (std::vector<std::uint8_t>{0x02, 0x00, 0x02}));

    view.toggleIntervals[0] = "1000";
    engine.SpeedButton15Click();
    EXPECT_EQ(timer2().interval, 1000);
    EXPECT_EQ(timer2().resolution, 1000);
    engine.csHiResTimer2Timer();
    EXPECT_EQ(modemControlWrites().back(), 0x03);
}

TEST_F(HandshakeLines, ALevelButtonStopsItsOwnSquareWaveOnly) {
    engine.SpeedButton15Click();
    engine.SpeedButton16Click();
    engine.csHiResTimer2Timer();  // DTR up
    engine.SpeedButton14Click();  // output 3 "0": rewrites DTR from output 2's "1" button
    EXPECT_TRUE(timer2().enabled);
    EXPECT_FALSE(timer3().enabled);
    EXPECT_EQ(modemControlWrites().back(), 0x08);

    engine.csHiResTimer2Timer();
    engine.SpeedButton13Click();  // output 2 "0" during its square wave
    EXPECT_FALSE(timer2().enabled);
    EXPECT_EQ(state.ModemControl & 0x01, 0);
    EXPECT_EQ(modemControlWrites().back(), 0x08);
}

TEST_F(HandshakeLines, IntervalCaptionThatIsNotANumberFails) {
    view.toggleIntervals[1] = "пол";
    EXPECT_EQ(failureOf([&] { engine.SpeedButton16Click(); }),
              "'пол' is not a valid integer value");
    EXPECT_FALSE(timer3().enabled);
}

TEST_F(HandshakeLines, StartingOutputOneReassertsTheLevels) {
    engine.SpeedButton15Click();
    engine.csHiResTimer2Timer();
    view.high = {false, true};
    engine.SpeedButton8Click();
    EXPECT_EQ(modemControlWrites(), (std::vector<std::uint8_t>{0x01, 0x0A}));
    EXPECT_TRUE(timer2().enabled);
}
