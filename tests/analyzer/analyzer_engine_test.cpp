/*
 * Drives the analyzer engine tick by tick over simulated serial lines and compares lamps, traces,
 * run state and failures with expected values. A typical test sets the view's fields, starts a
 * run, changes the inputs and ticks, then reads samples() and the shared state. Inputs set before
 * the start serve as the trigger's previous level, so their order matters. A free sweep records as
 * many samples as its limit, a triggered one adds the trigger sample, and a tick that applies a
 * new timebase records none.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "analyzer/engine/analyzer_engine.h"
#include "core/backends/simulated_uart.h"
#include "core/clock.h"
#include "core/failure.h"
#include "core/uart_registers.h"
#include "tests/analyzer/engine_fixture.h"

using namespace kv;
using kv::test::EngineTest;
using kv::test::kCts;
using kv::test::kDcd;
using kv::test::kDsr;
using kv::test::kRi;

namespace {

// Passes only when the action throws a Failure with exactly this message and kind. An exception of
// another type is not caught here and fails the test through the framework. The checks are
// non-fatal, so a loop over cases goes on after a mismatch.
void expectFailure(const std::function<void()>& action, const std::string& message,
                   const std::string& kind) {
    try {
        action();
        ADD_FAILURE() << "no failure, expected: " << message;
    } catch (const Failure& f) {
        EXPECT_EQ(f.what(), message);
        EXPECT_EQ(f.kind(), kind);
    }
}

}  // namespace

// Without a started run the ticks read the status and colour the lamps, while the traces stay
// empty and the sample counter rests at 1. Red stands for a high input and blue for a low one, in
// the order DCD, DSR, CTS, RI.
TEST_F(EngineTest, StartUpOnlyRefreshesTheLamps) {
    setInputs(kDcd | kCts);
    tick(3);
    EXPECT_EQ(view.run, RunButton::Stop);
    EXPECT_EQ(samples(), 0u);
    EXPECT_EQ(state.SampleCounter, 1);
    EXPECT_EQ(state.SampleLimit, 0);
    EXPECT_EQ(lastLevels(), kDcd | kCts);
    std::vector<std::uint16_t> reads;
    for (const auto& a : lines.accessLog())
        if (a.op == 'r') reads.push_back(a.port);
    // 0x2FE is the modem status register, offset 6 from the COM2 base 0x2F8. One read per tick
    // matters because reading this register clears its change bits on a real UART.
    EXPECT_EQ(reads, (std::vector<std::uint16_t>{0x2FE, 0x2FE, 0x2FE}));
    using L = LampColour;
    EXPECT_EQ(view.lampColours, (std::array<L, 4>{L::Red, L::Blue, L::Red, L::Blue}));

    setInputs(kDsr | kRi);
    tick();
    EXPECT_EQ(view.lampColours, (std::array<L, 4>{L::Blue, L::Red, L::Blue, L::Red}));
}

// Yellow is neither of the colours a tick gives, so finding it afterwards shows that the lamp was
// not touched.
TEST_F(EngineTest, LampsSwitchedOffAreLeftAlone) {
    view.lamps = false;
    setInputs(0xF0);
    tick(5);
    EXPECT_EQ(view.lampWrites, 0);
    EXPECT_EQ(view.lampColours[0], LampColour::Yellow);
    EXPECT_EQ(lastLevels(), 0xF0);  // the status is still read every tick
}

TEST_F(EngineTest, TraceTextAndLevelsFollowEachInputsBit) {
    view.run = RunButton::Continuous;
    // A limit above the three ticks used here; a continuous run empties the traces when it reaches
    // the limit.
    view.clockCount = "10";
    engine.startRun();
    // Each text below is one bit read down this list. CTS is low, low and high, which gives two
    // low marks and a high one; DCD is high, low and high.
    for (std::uint8_t s : {std::uint8_t(kDcd), std::uint8_t(kDsr | kRi), std::uint8_t(0xF0)}) {
        setInputs(s);
        tick();
    }
    const auto& t = engine.traces();
    EXPECT_EQ(t[0].text(), "\u00AF_\u00AF");
    EXPECT_EQ(t[1].text(), "_\u00AF\u00AF");
    EXPECT_EQ(t[2].text(), "__\u00AF");
    EXPECT_EQ(t[3].text(), "_\u00AF\u00AF");
    EXPECT_TRUE(t[3].high(1));
    EXPECT_FALSE(t[3].high(0));
}

// A single run, free or triggered on the first tick: how many samples it records and after
// how many ticks "Стоп" is down.
TEST_F(EngineTest, SingleSweepLengths) {
    // A limit of 0 acts like 1, giving one sample in a free run and two in a triggered one. The
    // last case needs 65536 samples, one more than a 16-bit count can hold.
    const struct {
        bool trigger;
        int limit;
        std::size_t samples;
    } cases[] = {{false, 0, 1}, {false, 1, 1},  {false, 50, 50},     {false, 65535, 65535},
                 {true, 0, 2},  {true, 10, 11}, {true, 65535, 65536}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "trigger " << c.trigger << " limit " << c.limit);
        // The low level has to be in place before the start, or the RI level set after it would be
        // no edge.
        setInputs(0);
        start(RunButton::Single, c.trigger, c.limit);
        setInputs(kRi);  // a rising edge of the default source on the first tick
        std::size_t ticks = 0;
        // The five spare ticks end the loop when a run fails to stop, so the test reports a wrong
        // count instead of hanging.
        while (view.run != RunButton::Stop && ticks < c.samples + 5) {
            tick();
            ++ticks;
        }
        EXPECT_EQ(ticks, c.samples);
        EXPECT_EQ(samples(), c.samples);
        tick(3);  // stopped: the traces stay
        EXPECT_EQ(samples(), c.samples);
    }
}

// The last sample and the clearing fall in the same tick, so a full sweep is not seen from
// outside: limit 3 shows 1, 2, 0 and not 1, 2, 3. Limit 0 completes a sweep on each tick and shows
// 0 throughout.
TEST_F(EngineTest, ContinuousFreeRunEmptiesTheTracesWithEachSweepsLastSample) {
    const struct {
        int limit;
        std::vector<std::size_t> sizes;  // after each tick
    } cases[] = {{0, {0, 0, 0}}, {3, {1, 2, 0, 1, 2, 0, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        start(RunButton::Continuous, false, c.limit);
        for (std::size_t expected : c.sizes) {
            tick();
            EXPECT_EQ(samples(), expected);
            EXPECT_EQ(view.run, RunButton::Continuous);
        }
    }
}

// 65535 is the largest limit a run accepts. The counter starts at 1 and stands at the limit after
// 65534 ticks, so the next tick has to end the sweep and set it back to 1 instead of counting past
// the range.
TEST_F(EngineTest, LimitOf65535CompletesEverySweep) {
    start(RunButton::Continuous, false, 65535);
    tick(65534);
    EXPECT_EQ(samples(), 65534u);
    EXPECT_EQ(state.SampleCounter, 65535);
    tick();
    EXPECT_EQ(samples(), 0u);
    EXPECT_EQ(state.SampleCounter, 1);
    tick(65535 + 2);  // the second sweep ends the same way
    EXPECT_EQ(samples(), 2u);
}

TEST_F(EngineTest, ContinuousTriggeredRunRearmsAndKeepsTheCaptureUntilTheNextEdge) {
    view.source = TriggerSource::Input2;
    setInputs(0);
    start(RunButton::Continuous, true, 10);
    EXPECT_EQ(state.TriggerMask, kDsr);
    tick(5);
    EXPECT_EQ(samples(), 0u);  // DSR low: nothing recorded

    setInputs(kDsr | kDcd);
    // One trigger sample and ten counted ones. The capture then ends, but the run stays continuous
    // and waits for another edge.
    tick(11);
    EXPECT_EQ(samples(), 11u);
    EXPECT_FALSE(state.Capturing);
    tick(20);  // DSR stays high: armed, no new edge
    EXPECT_EQ(samples(), 11u);

    // DSR drops while DCD stays high, so the trigger sees a low level before the next rise. The
    // falling edge itself must leave the finished capture alone.
    setInputs(kDcd);
    tick(2);
    EXPECT_EQ(samples(), 11u);
    setInputs(kDsr);
    // The new edge empties the old capture and records its own sample in the same tick, hence 1
    // and not 12.
    tick();
    EXPECT_EQ(samples(), 1u);
    EXPECT_TRUE(state.Capturing);
    EXPECT_EQ(view.run, RunButton::Continuous);
}

// Each input source triggers on its own bit only, on the selected edge; the level at run start
// counts as the previous look.
TEST_F(EngineTest, TriggerEdgesPerSource) {
    const struct {
        TriggerSource source;
        std::uint8_t mask;
    } sources[] = {{TriggerSource::Input1, kDcd},
                   {TriggerSource::Input2, kDsr},
                   {TriggerSource::Input3, kCts},
                   {TriggerSource::Input4, kRi}};
    for (const auto& s : sources) {
        for (TriggerEdge edge : {TriggerEdge::Rising, TriggerEdge::Falling}) {
            SCOPED_TRACE(testing::Message() << int(s.mask) << " edge " << int(edge));
            const bool rising = edge == TriggerEdge::Rising;
            // The three status bits that must not trigger; they are raised together while the
            // selected bit keeps its level.
            const std::uint8_t others = static_cast<std::uint8_t>(0xF0 & ~s.mask);
            view.source = s.source;
            view.edge = edge;
            // Starting on the post-edge level: the edge has to come and go first.
            setInputs(rising ? s.mask : 0);
            start(RunButton::Single, true, 3);
            EXPECT_EQ(state.TriggerMask, s.mask);
            setInputs(rising ? (s.mask | others) : others);  // other lines move
            tick(2);
            // The selected line moves to its pre-edge level. This is the opposite edge, so a
            // trigger that reacted to both directions would record here.
            setInputs(rising ? 0 : s.mask);
            tick(2);
            EXPECT_EQ(samples(), 0u);
            setInputs(rising ? s.mask : 0);
            tick();
            EXPECT_EQ(samples(), 1u);
            EXPECT_TRUE(state.Capturing);
            EXPECT_EQ(state.SampleCounter, 1);           // the trigger sample is not counted
            EXPECT_EQ(state.PrevTriggerLevel, !rising);  // pre-edge level kept while capturing
            // Three counted samples complete the limit and stop the run. The previous level is
            // brought up to date again once the capture is over.
            tick(3);
            EXPECT_EQ(view.run, RunButton::Stop);
            EXPECT_EQ(state.PrevTriggerLevel, rising);
        }
    }
}

// Through the loopback plug: DTR drives DSR and DCD, RTS drives CTS and RI.
TEST_F(EngineTest, DefaultSourceWaitsForARisingEdgeOfInput4) {
    // DTR alone holds DSR and DCD high and leaves RI low, so ten ticks pass without a trigger.
    // Swapping the lines raises RI and CTS and drops DCD in one write, and the trigger sample
    // shows the levels after the swap.
    lines.setLoopbackPlug(true);
    uart.writeModemControl(true, false);
    start(RunButton::Single, true, 50);
    tick(10);
    EXPECT_EQ(samples(), 0u);
    uart.writeModemControl(false, true);
    tick();
    EXPECT_EQ(samples(), 1u);
    EXPECT_TRUE(engine.traces()[3].high(0));
    EXPECT_TRUE(engine.traces()[2].high(0));
    EXPECT_FALSE(engine.traces()[0].high(0));
}

// Apply only raises a flag; the next tick reads the fields, sets the period and the panels,
// empties the traces and clears the flag. The seven samples taken with the old timebase are lost,
// and the following ticks record without setting the period again.
TEST_F(EngineTest, ApplyTakesTheTimebaseOverOnTheNextTick) {
    start(RunButton::Continuous, false, 50);
    tick(7);
    view.clockPeriod = "20";
    view.analysisPeriod = "1000";
    state.TimebasePending = 1;  // Apply pressed twice: the flag is simply set again
    state.TimebasePending = 1;
    tick();
    EXPECT_EQ(view.samplingPeriods, std::vector<std::int32_t>{20});
    EXPECT_EQ(view.panels[0], "Такт = 20 мс");
    EXPECT_EQ(view.panels[1], "Длина = 1000 мс");
    EXPECT_EQ(samples(), 0u);  // the applying tick records nothing
    EXPECT_EQ(state.SampleCounter, 1);
    EXPECT_EQ(state.TimebasePending, 0);
    tick(2);
    EXPECT_EQ(view.samplingPeriods.size(), 1u);
    EXPECT_EQ(samples(), 2u);
}

// Applying a timebase empties the traces but does not re-arm the trigger, so the capture continues
// without a new edge. The four samples already taken do not count towards the new sweep.
TEST_F(EngineTest, ApplyDuringACaptureGoesOnFromEmptyTraces) {
    setInputs(0);
    start(RunButton::Single, true, 10);
    setInputs(kRi);
    tick(4);
    ASSERT_EQ(samples(), 4u);
    state.TimebasePending = 1;
    tick();
    EXPECT_TRUE(state.Capturing);
    EXPECT_EQ(samples(), 0u);
    EXPECT_EQ(state.SampleCounter, 1);
    tick(10);  // no trigger sample this time: the limit's samples only
    EXPECT_EQ(samples(), 10u);
    EXPECT_EQ(view.run, RunButton::Stop);
}

TEST_F(EngineTest, RunStartAndTimebaseFailures) {
    // Text that is no integer and a number outside the range fail with different kinds. The values
    // -1 and 65536 lie just outside the accepted 0 to 65535.
    const struct {
        std::string count;
        std::string message;
        std::string kind;
    } cases[] = {{"", "'' is not a valid integer value", "EConvertError"},
                 {"5x", "'5x' is not a valid integer value", "EConvertError"},
                 {"65536", "Range check error", "ERangeError"},
                 {"-1", "Range check error", "ERangeError"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        start(RunButton::Continuous, false, 10);
        // Gives the failing start some samples to discard; without them the check for empty traces
        // would prove nothing.
        tick(3);
        view.clockPeriod = "30";
        view.clockCount = c.count;
        view.trigger = true;
        // Set by hand as a marker: the trigger set-up would reset it, so finding it still true
        // shows that the set-up was not reached.
        state.Capturing = true;
        expectFailure([&] { engine.startRun(); }, c.message, c.kind);
        // What ran before the failure stays done; the trigger set-up after it never runs.
        EXPECT_EQ(view.panels[0], "Такт = 30 мс");
        EXPECT_EQ(samples(), 0u);
        EXPECT_TRUE(state.Capturing);
        state.Capturing = false;
    }
}

// The period is checked before anything changes, so the three samples survive and no period is
// set. The flag stays raised, which makes the next tick try again and fail again, and such a tick
// records nothing. The accepted limits 1 and 1000000 are tried as well as the values just outside
// them.
TEST_F(EngineTest, AFailedApplyKeepsTheOldClockAndStaysPending) {
    const struct {
        std::string period;
        std::string message;
        std::string kind;
    } cases[] = {
        {"", "'' is not a valid integer value", "EConvertError"},
        {"2.5", "'2.5' is not a valid integer value", "EConvertError"},
        {"0", "Недопустимый такт анализа: 0 мс (допустимо 1..1000000)", "ERangeError"},
        {"-5", "Недопустимый такт анализа: -5 мс (допустимо 1..1000000)", "ERangeError"},
        {"1000001", "Недопустимый такт анализа: 1000001 мс (допустимо 1..1000000)", "ERangeError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        start(RunButton::Continuous, false, 50);
        tick(3);
        view.clockPeriod = c.period;
        state.TimebasePending = 1;
        for (int i = 0; i < 2; ++i) {  // the same failure on every tick until corrected
            expectFailure([&] { tick(); }, c.message, c.kind);
            EXPECT_TRUE(view.samplingPeriods.empty());
            EXPECT_NE(state.TimebasePending, 0);
            EXPECT_EQ(samples(), 3u);
        }
        view.clockPeriod = "1";
        tick();
        EXPECT_EQ(view.samplingPeriods, std::vector<std::int32_t>{1});
        EXPECT_EQ(state.TimebasePending, 0);
        // The next case expects this list to be empty after its failed ticks, so the accepted
        // period must not remain in it.
        view.samplingPeriods.clear();
    }
    view.clockPeriod = "1000000";
    state.TimebasePending = 1;
    tick();
    EXPECT_EQ(view.samplingPeriods, std::vector<std::int32_t>{1000000});
}

// The period is handled before the number of clocks, so it has already been set when the count
// fails. The flag stays raised, and the next tick with a valid count takes over both.
TEST_F(EngineTest, ApplyWithABadNumberOfClocksStaysPending) {
    view.clockCount = "abc";
    state.TimebasePending = 1;
    expectFailure([&] { tick(); }, "'abc' is not a valid integer value", "EConvertError");
    EXPECT_EQ(view.samplingPeriods, std::vector<std::int32_t>{50});
    EXPECT_NE(state.TimebasePending, 0);
    view.clockCount = "40";
    tick();
    EXPECT_EQ(state.SampleLimit, 40);
    EXPECT_EQ(state.TimebasePending, 0);
}

// The output-clock sources follow the generator's DTR (output 2) and RTS (output 3) as held in
// the modem control shadow; the status bit chosen by the last input-source start stays as it is.
TEST_F(EngineTest, OutputClockSourcesTriggerOnTheGeneratorsLines) {
    const struct {
        TriggerSource source;
        std::uint8_t line, other;
    } cases[] = {{TriggerSource::Output2Clocks, uart::kMcrDtr, uart::kMcrRts},
                 {TriggerSource::Output3Clocks, uart::kMcrRts, uart::kMcrDtr}};
    for (const auto& c : cases) {
        for (TriggerEdge edge : {TriggerEdge::Rising, TriggerEdge::Falling}) {
            SCOPED_TRACE(testing::Message() << int(c.line) << " edge " << int(edge));
            // This first start selects the DSR bit. The second start, with an output source, must
            // leave that mask alone, which the check below confirms.
            view.source = TriggerSource::Input2;
            start(RunButton::Single, true, 2);
            view.source = c.source;
            view.edge = edge;
            const bool rising = edge == TriggerEdge::Rising;
            // Puts the line at its pre-edge level before the start: low for a rising edge, high
            // for a falling one. The first toggle of that line is then the selected edge.
            state.ModemControl = uart::kMcrOut2 | (rising ? 0 : c.line);
            start(RunButton::Continuous, true, 2);
            EXPECT_EQ(state.TriggerMask, kDsr);
            setInputs(0);
            tick();
            setInputs(kDsr);  // the kept status bit moves: no effect
            tick();
            uart.toggleModemControl(c.other);
            tick();
            EXPECT_EQ(samples(), 0u);
            uart.toggleModemControl(c.line);
            tick();
            EXPECT_EQ(samples(), 1u);
            // With a limit of 2 the capture ends at three samples, the trigger sample included.
            tick(2);
            EXPECT_FALSE(state.Capturing);
            EXPECT_EQ(samples(), 3u);
            // Re-armed: the line has to go back and change again.
            tick(2);
            EXPECT_EQ(samples(), 3u);
            // The first toggle is the opposite edge and needs a tick of its own. Two toggles
            // between ticks would leave the level unchanged, and the engine would see no edge.
            uart.toggleModemControl(c.line);
            tick();
            uart.toggleModemControl(c.line);
            tick();
            EXPECT_EQ(samples(), 1u);
        }
    }
}

// No input source was selected before this start, so the mask is still 0, and DTR does not change.
// Input changes, RI included, therefore leave the run waiting: it records nothing and the
// single-run button stays down.
TEST_F(EngineTest, OutputClockSourceWithoutGeneratorActivityNeverTriggers) {
    view.source = TriggerSource::Output2Clocks;
    start(RunButton::Single, true, 5);
    EXPECT_EQ(state.TriggerMask, 0);
    for (const std::uint8_t s :
         std::initializer_list<std::uint8_t>{0x00, 0xF0, 0x00, 0x40, 0x00, 0xF0}) {
        setInputs(s);
        tick();
    }
    EXPECT_EQ(samples(), 0u);
    EXPECT_EQ(view.run, RunButton::Single);
}
