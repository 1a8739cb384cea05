#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/backends/simulated_uart.h"
#include "core/clock.h"
#include "core/failure.h"
#include "core/uart_access.h"
#include "generator/engine/pattern/pattern_player.h"
#include "generator/engine/pattern/pattern_text.h"
#include "tests/generator/fakes.h"

using namespace kv;
using namespace kv::test;

namespace {

constexpr std::uint16_t kCom2Mcr = 0x2FC;

// The player on a simulated COM2, its timers as plain fields, time on a fake clock.
struct PatternPlayback : ::testing::Test {
    InstrumentState state;
    FakeClock clock;
    SimulatedUart regs{clock};
    UartAccess uart{state, regs, {}};
    FakeTimer pacing, toggle2, toggle3;
    PatternPlayer player{uart, pacing, {toggle2, toggle3}, clock};
    std::vector<PlayedStep> played;

    PatternPlayback() {
        state.PortNumber = 2;
        uart.deriveUartBase();
        pacing.enabled = false;
        player.setStepListener([this](const PlayedStep& s) { played.push_back(s); });
    }

    // The pacing timer's tick at a moment from the start (the clock starts at 0), `lateNs`
    // after its deadline.
    void tickAt(std::int64_t ms, std::int64_t lateNs = 0) {
        clock.advanceNs(ms * kNsPerMs + lateNs - clock.nowNs());
        player.onTick();
    }
    // Every tick of the pacing timer up to a moment, each on time.
    void ticksUntil(std::int64_t ms) {
        for (std::int64_t t = clock.nowNs() / kNsPerMs + pacing.interval; t <= ms;
             t += pacing.interval)
            tickAt(t);
    }
    std::vector<std::uint8_t> writes() const { return writesTo(regs, kCom2Mcr); }
};

}  // namespace

TEST_F(PatternPlayback, EachStepIsOneModemControlWriteInOrder) {
    player.start(parsePattern("DTR=1 RTS=0 100; DTR=0 RTS=1 50; DTR=1 RTS=1 30"), Playback::Once);
    EXPECT_EQ(writes(), std::vector<std::uint8_t>{0x09});  // the first step at once
    EXPECT_EQ(pacing.log, (std::vector<std::string>{"interval 10", "resolution 10", "enable"}));
    ticksUntil(170);
    EXPECT_TRUE(player.playing());
    ticksUntil(180);
    EXPECT_FALSE(player.playing());
    EXPECT_TRUE(player.ended());
    EXPECT_FALSE(pacing.enabled);
    // DTR and RTS change together at each step, OUT2 kept; nothing else is touched.
    EXPECT_EQ(writes(), (std::vector<std::uint8_t>{0x09, 0x0A, 0x0B}));
    EXPECT_EQ(regs.accessLog().size(), 3u);
    EXPECT_EQ(state.ModemControl, 0x0B);  // left where the last step put it
    ticksUntil(300);
    EXPECT_EQ(writes().size(), 3u);
}

TEST_F(PatternPlayback, ARepeatedPatternRunsPassAfterPassUntilStopped) {
    player.start(parsePattern("DTR=1 RTS=0 2; DTR=0 RTS=0 3"), Playback::Repeat);
    EXPECT_EQ(pacing.interval, 1);
    ticksUntil(14);
    EXPECT_EQ(writes(), (std::vector<std::uint8_t>{0x09, 0x08, 0x09, 0x08, 0x09, 0x08}));
    EXPECT_EQ(player.pass(), 2u);
    EXPECT_EQ(player.currentStep(), 1u);
    player.stop();
    EXPECT_FALSE(pacing.enabled);
    EXPECT_FALSE(player.ended());
    ticksUntil(30);
    EXPECT_EQ(writes().size(), 6u);
    EXPECT_EQ(state.ModemControl, 0x08);
}

TEST_F(PatternPlayback, StepsKeepTheirPlannedMomentsWhateverTheLateness) {
    player.start(parsePattern("DTR=1 RTS=0 100; DTR=0 RTS=1 50; DTR=0 RTS=0 50"), Playback::Repeat);
    ASSERT_EQ(pacing.interval, 50);
    tickAt(50);
    tickAt(100, 7 * kNsPerMs);  // step 2 runs 7 ms late
    tickAt(150, 40'000);        // step 3 on its own moment all the same, 40 us late
    tickAt(200);                // the next pass
    const std::vector<std::int64_t> planned{0, 100 * kNsPerMs, 150 * kNsPerMs, 200 * kNsPerMs};
    const std::vector<std::int64_t> actual{0, 107 * kNsPerMs, 150 * kNsPerMs + 40'000,
                                           200 * kNsPerMs};
    ASSERT_EQ(played.size(), 4u);
    for (std::size_t i = 0; i < played.size(); ++i) {
        EXPECT_EQ(played[i].plannedNs, planned[i]) << i;
        EXPECT_EQ(played[i].actualNs, actual[i]) << i;
    }
    EXPECT_EQ(played[3].pass, 1u);
    EXPECT_EQ(played[3].step, 0u);
    EXPECT_EQ(player.latestNs(), 7 * kNsPerMs);
    EXPECT_EQ(player.stepsPlayed(), 4u);
    // Per step, its last play within its own pass.
    const auto& t = player.timings();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].plannedNs, 0);
    EXPECT_EQ(t[0].actualNs, 0);
    EXPECT_EQ(t[1].plannedNs, 100 * kNsPerMs);
    EXPECT_EQ(t[1].actualNs, 107 * kNsPerMs);
    EXPECT_EQ(t[2].actualNs, 150 * kNsPerMs + 40'000);
}

TEST_F(PatternPlayback, ATickBeforeAStepsMomentLeavesItAndABacklogPlaysEveryDueStep) {
    player.start(parsePattern("DTR=1 RTS=0 1; DTR=0 RTS=1 1; DTR=1 RTS=1 1; DTR=0 RTS=0 1"),
                 Playback::Once);
    clock.advanceNs(999'999);
    player.onTick();
    EXPECT_EQ(writes().size(), 1u);
    // The GUI thread was busy: the one tick that runs finds three steps due and plays them in
    // order, each its own write; the pattern's end is not yet due.
    tickAt(3, 500'000);
    EXPECT_EQ(writes(), (std::vector<std::uint8_t>{0x09, 0x0A, 0x0B, 0x08}));
    EXPECT_TRUE(player.playing());
    tickAt(4);
    EXPECT_FALSE(player.playing());
}

TEST_F(PatternPlayback, StartingTakesTheLinesFromTheSquareWaves) {
    toggle2.enabled = true;
    player.start(parsePattern("DTR=0 RTS=1 20; DTR=1 RTS=0 30"), Playback::Once);
    EXPECT_EQ(toggle2.log, std::vector<std::string>{"disable"});
    EXPECT_TRUE(toggle3.log.empty());  // stopped only when it runs
    EXPECT_FALSE(toggle2.enabled);

    // Starting again while playing restarts the plan and the pacing timer.
    tickAt(20);
    pacing.log.clear();
    player.start(parsePattern("DTR=1 RTS=1 30; DTR=0 RTS=0 30"), Playback::Once);
    EXPECT_EQ(pacing.log,
              (std::vector<std::string>{"disable", "interval 30", "resolution 30", "enable"}));
    EXPECT_EQ(writes(), (std::vector<std::uint8_t>{0x0A, 0x09, 0x0B}));
    EXPECT_EQ(player.timings().size(), 2u);
    EXPECT_FALSE(player.timings()[1].actualNs.has_value());
    tickAt(50);
    EXPECT_EQ(writes().back(), 0x08);
    EXPECT_EQ(played.back().plannedNs, 50 * kNsPerMs);
}

TEST_F(PatternPlayback, APatternThatCannotPlayChangesNothing) {
    player.start(parsePattern("DTR=1 RTS=0 10; DTR=0 RTS=0 10"), Playback::Repeat);
    toggle3.enabled = true;
    pacing.log.clear();
    EXPECT_THROW(player.start({}, Playback::Once), PatternError);
    EXPECT_THROW(player.start({{true, true, 0}}, Playback::Once), PatternError);
    EXPECT_TRUE(player.playing());
    EXPECT_TRUE(pacing.log.empty());
    EXPECT_TRUE(toggle3.enabled);
    EXPECT_EQ(player.pattern().size(), 2u);
    EXPECT_EQ(writes().size(), 1u);
}

TEST_F(PatternPlayback, TheTickIsTheCommonDivisorOfTheDurations) {
    const struct {
        const char* text;
        std::int32_t interval;
    } cases[] = {{"DTR=1 RTS=0 100", 100},
                 {"DTR=1 RTS=0 100; DTR=0 RTS=0 150", 50},
                 {"DTR=1 RTS=0 250; DTR=1 RTS=1 50; DTR=0 RTS=0 7", 1},
                 {"DTR=1 RTS=0 1000000; DTR=1 RTS=1 500000", 500000}};
    for (const auto& c : cases)
        EXPECT_EQ(PatternPlayer::tickIntervalMs(parsePattern(c.text)), c.interval) << c.text;
}

TEST_F(PatternPlayback, TheLinesStayThePatternsUntilReleased) {
    EXPECT_FALSE(player.heldStep().has_value());
    player.start(parsePattern("DTR=1 RTS=0 5; DTR=0 RTS=1 5"), Playback::Repeat);
    EXPECT_EQ(player.heldStep(), (PatternStep{true, false, 5}));
    tickAt(5);
    player.stop();
    EXPECT_EQ(player.heldStep(), (PatternStep{false, true, 5}));  // stopped, still holding
    player.start(parsePattern("DTR=1 RTS=1 5"), Playback::Repeat);
    player.release();
    EXPECT_FALSE(player.playing());
    EXPECT_FALSE(pacing.enabled);
    EXPECT_FALSE(player.heldStep().has_value());
    EXPECT_EQ(state.ModemControl, 0x0B);  // releasing writes nothing
}

// Ticks on the pacing timer's own thread: the steps are written there, but the timer is not
// stopped from its own thread and a failure is not thrown there; settle() on the driving thread
// does both, as onTick() would have.
TEST_F(PatternPlayback, ThreadTicksLeaveTheEndAndAFailureToSettle) {
    player.start(parsePattern("DTR=1 RTS=0 10; DTR=0 RTS=1 10"), Playback::Once);
    clock.advanceNs(10 * kNsPerMs);
    player.onThreadTick();
    EXPECT_EQ(writes(), (std::vector<std::uint8_t>{0x09, 0x0A}));
    clock.advanceNs(10 * kNsPerMs);
    player.onThreadTick();
    EXPECT_TRUE(player.ended());
    EXPECT_TRUE(pacing.enabled) << "a timer's thread never stops its own timer";
    player.settle();
    EXPECT_FALSE(pacing.enabled);

    struct FailingWrites final : UartRegisters {
        std::uint8_t readRegister(std::uint16_t) override { return 0; }
        void writeRegister(std::uint16_t, std::uint8_t) override {
            if (fail) throw Failure("EWriteError", "линии не установлены");
        }
        std::string description() const override { return "failing"; }
        bool fail = false;
    } failing;
    UartAccess failingUart{state, failing, {}};
    PatternPlayer broken{failingUart, pacing, {toggle2, toggle3}, clock};
    broken.start(parsePattern("DTR=1 RTS=0 10; DTR=0 RTS=1 10"), Playback::Repeat);
    failing.fail = true;
    clock.advanceNs(10 * kNsPerMs);
    broken.onThreadTick();  // does not throw
    EXPECT_FALSE(broken.playing());
    EXPECT_TRUE(pacing.enabled);
    EXPECT_THROW(broken.settle(), Failure);
    EXPECT_FALSE(pacing.enabled);
    EXPECT_NO_THROW(broken.settle()) << "one report";
}
