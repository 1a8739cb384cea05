// What the analyzer puts into the capture record, on a fake clock.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analyzer/engine/record/record_text.h"
#include "core/clock.h"
#include "tests/analyzer/engine_fixture.h"

using namespace kv;
using kv::test::EngineTest;
using kv::test::kCts;
using kv::test::kDcd;
using kv::test::kDsr;
using kv::test::kRi;

namespace {

struct RecordTest : EngineTest {
    const CaptureRecord& record() const { return engine.record(); }
    // One clock of `ms` simulated milliseconds, then the tick.
    void clockTick(int n = 1, std::int64_t ms = 100) {
        for (int i = 0; i < n; ++i) {
            clock.advanceMs(ms);
            tick();
        }
    }
    std::vector<std::int64_t> timesMs() const {
        std::vector<std::int64_t> t;
        for (std::uint64_t i = record().firstSample(); i < record().endSample(); ++i)
            t.push_back(record().at(i).timeNs / kNsPerMs);
        return t;
    }
    std::vector<std::uint64_t> sweepLengths() const {
        std::vector<std::uint64_t> n;
        for (std::uint64_t s = record().firstSweep(); s < record().endSweep(); ++s)
            n.push_back(record().sweepEnd(s) - record().sweep(s).firstSample);
        return n;
    }
};

}  // namespace

// Continuous free run of 3 clocks: every sample the traces got, timed at its read, in sweeps of
// 3 even though the traces never show a sweep's last sample.
TEST_F(RecordTest, FreeRunRecordsEverySampleWithItsTimeAndSweep) {
    clockTick(2);  // stopped: lamps only, nothing recorded
    EXPECT_TRUE(record().empty());

    engine.record().setBackend({"sim", "Симуляция (петля)"});
    start(RunButton::Continuous, false, 3);
    std::vector<std::uint8_t> levels{kDcd, 0, kRi, kDsr, kDcd | kDsr, 0, kRi};
    for (std::uint8_t s : levels) {
        setInputs(s);
        clockTick();
    }
    EXPECT_EQ(timesMs(), (std::vector<std::int64_t>{300, 400, 500, 600, 700, 800, 900}));
    for (std::size_t i = 0; i < levels.size(); ++i)
        EXPECT_EQ(record().at(i).status & 0xF0, levels[i]);
    EXPECT_EQ(sweepLengths(), (std::vector<std::uint64_t>{3, 3, 1}));
    EXPECT_EQ(record().sweepNumber(record().at(4)), 1u);

    const Sweep& first = record().sweep(0);
    EXPECT_EQ(first.settings.clockPeriodMs, 100);  // the timer's, not the unapplied field's 50
    EXPECT_EQ(first.settings.clockCount, 3);
    EXPECT_FALSE(first.settings.triggerOn);
    EXPECT_EQ(first.settings.port, 2);
    EXPECT_EQ(first.settings.wallStartNs, FakeClock::kWallAtZeroNs + 300 * kNsPerMs);
    EXPECT_EQ(record().sweep(1).settings.wallStartNs, FakeClock::kWallAtZeroNs + 600 * kNsPerMs);
    EXPECT_FALSE(first.triggerSample());
    EXPECT_EQ(record().backendOf(first).description, "Симуляция (петля)");

    view.run = RunButton::Stop;
    clockTick(3);
    EXPECT_EQ(record().size(), 7u);
}

TEST_F(RecordTest, TriggeredCaptureMarksItsTriggerSampleAndSkipsTheArmedTicks) {
    view.source = TriggerSource::Input2;
    view.edge = TriggerEdge::Rising;
    setInputs(0);
    start(RunButton::Continuous, true, 2);
    clockTick(4);  // armed
    EXPECT_TRUE(record().empty());
    setInputs(kDsr);
    clockTick(5);  // trigger + 2 samples, then armed with DSR high
    setInputs(0);
    clockTick();
    setInputs(kDsr);
    clockTick(2);  // the next trigger and one sample

    EXPECT_EQ(timesMs(), (std::vector<std::int64_t>{500, 600, 700, 1100, 1200}));
    EXPECT_EQ(sweepLengths(), (std::vector<std::uint64_t>{3, 2}));
    for (std::uint64_t s : {0u, 1u}) {
        const Sweep& sweep = record().sweep(s);
        EXPECT_TRUE(sweep.settings.triggerOn);
        EXPECT_EQ(sweep.settings.triggerSource, TriggerSource::Input2);
        EXPECT_EQ(sweep.settings.triggerEdge, TriggerEdge::Rising);
        EXPECT_EQ(sweep.triggerSample(), sweep.firstSample);
    }
    EXPECT_EQ(record().sweep(1).firstSample, 3u);
}

// An apply starts a sweep at the new clock; during a capture the sweep goes on without a
// trigger sample, as the traces do.
TEST_F(RecordTest, AppliedTimebaseStartsASweepAtTheNewClock) {
    setInputs(kRi);
    start(RunButton::Continuous, true, 10);
    setInputs(0);
    clockTick();
    setInputs(kRi);
    clockTick(2);  // trigger sample and one more
    view.clockPeriod = "20";
    view.clockCount = "10";
    state.TimebasePending = 1;
    clockTick();  // the apply tick records nothing
    clockTick(2, 20);
    EXPECT_EQ(sweepLengths(), (std::vector<std::uint64_t>{2, 2}));
    EXPECT_EQ(record().sweep(0).settings.clockPeriodMs, 100);
    EXPECT_EQ(record().sweep(1).settings.clockPeriodMs, 20);
    EXPECT_TRUE(record().sweep(0).triggerSample());
    EXPECT_FALSE(record().sweep(1).triggerSample());
    EXPECT_TRUE(record().timing(1).asRequested);
    EXPECT_EQ(record().timing(1).meanNs, 20 * kNsPerMs);
}

// The timer tells how late each tick ran: half a period or more is late, a whole one merged.
TEST_F(RecordTest, LateAndMergedTicksAreCountedPerSweep) {
    start(RunButton::Single, false, 6);
    const std::vector<std::optional<std::int64_t>> lateness{
        0, 10 * kNsPerMs, 49 * kNsPerMs, 50 * kNsPerMs, 100 * kNsPerMs, 250 * kNsPerMs};
    for (const auto& l : lateness) {
        view.lateness = l;
        clockTick();
    }
    const Sweep& s = record().sweep(0);
    EXPECT_EQ(s.lateTicks, 3u);
    EXPECT_EQ(s.mergedTicks, 2u);
    EXPECT_EQ(s.unpacedTicks, 0u);
    EXPECT_FALSE(record().timing(0).asRequested);

    start(RunButton::Single, false, 3);
    view.lateness = 1 * kNsPerMs;
    clockTick(3);
    EXPECT_EQ(record().sweep(1).lateTicks, 0u);
    EXPECT_TRUE(record().timing(1).asRequested);

    start(RunButton::Single, false, 2);
    view.lateness.reset();  // ticks from no timer
    clockTick(2);
    EXPECT_EQ(record().sweep(2).unpacedTicks, 2u);
    EXPECT_TRUE(record().timing(2).asRequested);  // the intervals are on the grid
}

// The record never changes what the traces show.
TEST_F(RecordTest, SingleRunsEachMakeOneSweep) {
    for (int run = 0; run < 3; ++run) {
        start(RunButton::Single, false, 4);
        clockTick(6);
        EXPECT_EQ(samples(), 4u);
    }
    EXPECT_EQ(sweepLengths(), (std::vector<std::uint64_t>{4, 4, 4}));
}

// Each sweep keeps the scheduling its sampling timer had as the sweep began.
TEST_F(RecordTest, EachSweepStatesTheSchedulingItsClockWasKeptWith) {
    view.scheduling = Scheduling::realtime(10);
    start(RunButton::Single, false, 2);
    clockTick(3);
    view.scheduling = Scheduling::normal("RealtimeKit не установлен (пакет rtkit)");
    start(RunButton::Single, false, 2);
    clockTick(3);
    ASSERT_EQ(record().endSweep(), 2u);
    EXPECT_EQ(record().sweep(0).settings.scheduling, Scheduling::realtime(10));
    EXPECT_EQ(schedulingNote(record().sweep(1).settings),
              "Планирование: обычный приоритет: RealtimeKit не установлен (пакет rtkit)");
}

// ---- glitch marks --------------------------------------------------------------------------

namespace {

std::vector<std::uint8_t> flagsOf(const CaptureRecord& r) {
    std::vector<std::uint8_t> flags;
    for (std::uint64_t i = r.firstSample(); i < r.endSample(); ++i) flags.push_back(r.at(i).flags);
    return flags;
}

}  // namespace

TEST_F(RecordTest, APulseShorterThanTheClockBetweenTwoSamplesIsMarkedOnTheLaterOne) {
    view.clockPeriod = "1";
    // At 1 ms: reads at 0, 1, 2, .. ms. DSR pulses 50 us inside (2, 3) ms; DCD rises for good
    // at 4.5 ms (seen, no mark); RI pulses inside (5, 6) while CTS changes for good there too.
    lines.setInputEdges(state.UartBase, 0,
                        {{2'400 * kNsPerUs, kDsr},
                         {2'450 * kNsPerUs, 0},
                         {4'500 * kNsPerUs, kDcd},
                         {5'100 * kNsPerUs, kDcd | kRi},
                         {5'200 * kNsPerUs, kDcd},
                         {5'300 * kNsPerUs, kDcd | kCts}});
    tick();
    start(RunButton::Single, false, 7);
    for (int i = 0; i < 7; ++i) {
        if (i > 0) clock.advanceMs(1);
        tick();
    }
    ASSERT_EQ(record().size(), 7u);
    EXPECT_EQ(flagsOf(record()), (std::vector<std::uint8_t>{0, 0, 0, 0x02, 0, 0, 0x08}));
    EXPECT_EQ(record().at(6).status & 0xF0, kDcd | kCts);
}

TEST_F(RecordTest, InputsThatStayOrChangeInSightAreNotMarked) {
    // Equal counts and equal levels, or a change the samples show: nothing hidden.
    lines.setInputEdges(state.UartBase, kDsr,
                        {{1'500 * kNsPerUs, kDsr | kCts}, {3'500 * kNsPerUs, kCts}});
    tick();
    start(RunButton::Single, false, 5);
    for (int i = 0; i < 5; ++i) {
        clock.advanceMs(1);
        tick();
    }
    EXPECT_EQ(flagsOf(record()), (std::vector<std::uint8_t>(5, 0)));
}

namespace {

// A UART whose status reads are given one by one, without counters: like direct port access,
// where only the change bits tell.
class StatusSequence final : public UartRegisters {
  public:
    std::vector<std::uint8_t> reads;
    std::size_t next = 0;
    std::uint8_t readRegister(std::uint16_t) override {
        return next < reads.size() ? reads[next++] : 0;
    }
    void writeRegister(std::uint16_t, std::uint8_t) override {}
    std::string description() const override { return "test"; }
};

}  // namespace

TEST(EngineGlitchMarks, AChangeBitWithEqualLevelsIsAMarkWithoutCounters) {
    InstrumentState state;
    state.PortNumber = 2;
    StatusSequence registers;
    UartAccess uart(state, registers, {});
    uart.deriveUartBase();
    FakeClock clock;
    test::FakeAnalyzerView view;
    AnalyzerEngine engine(state, uart, view, clock);
    // Levels DSR, DSR+delta (pulse), DSR+CTS with CTS's delta (seen), DSR+CTS with TERI (RI
    // went up and down), then 0 with DSR's delta (seen).
    registers.reads = {0, kDsr, kDsr | 0x02, kDsr | kCts | 0x01, kDsr | kCts | 0x04, 0x02};
    view.run = RunButton::Continuous;
    view.clockCount = "100";
    engine.startRun();
    for (int i = 0; i < 6; ++i) engine.onSamplingTick();
    EXPECT_EQ(flagsOf(engine.record()), (std::vector<std::uint8_t>{0, 0, 0x02, 0, 0x08, 0}));
}

namespace {

// Direct port access while the driver holds the device: the driver's interrupt handler reads the
// status first and takes its change bits, and the driver's counters keep what they showed.
class CountedStatusSequence final : public UartRegisters {
  public:
    std::vector<std::pair<std::uint8_t, LineCounts>> reads;
    std::size_t next = 0;
    std::optional<LineCounts> counts;
    std::uint8_t readRegister(std::uint16_t) override {
        if (next >= reads.size()) return 0;
        counts = reads[next].second;
        return reads[next++].first;
    }
    void writeRegister(std::uint16_t, std::uint8_t) override {}
    std::string description() const override { return "test"; }
    std::optional<LineCounts> lastChangeCounts(std::uint16_t) const override { return counts; }
    std::string glitchSourceNote(std::uint16_t) const override { return "по счётчикам драйвера"; }
};

}  // namespace

TEST(EngineGlitchMarks, ChangeBitsTakenByAnotherReaderAreMarkedFromTheDriversCounters) {
    InstrumentState state;
    state.PortNumber = 2;
    CountedStatusSequence registers;
    UartAccess uart(state, registers, {});
    uart.deriveUartBase();
    FakeClock clock;
    test::FakeAnalyzerView view;
    AnalyzerEngine engine(state, uart, view, clock);
    // No change bit ever: DSR pulses twice between the second and third read (its counter moves
    // by 2), CTS rises for good before the fourth (seen, counted once).
    registers.reads = {{kDsr, {0, 4, 0, 0}},
                       {kDsr, {0, 4, 0, 0}},
                       {kDsr, {0, 6, 0, 0}},
                       {kDsr | kCts, {0, 6, 1, 0}}};
    view.run = RunButton::Continuous;
    view.clockCount = "100";
    engine.startRun();
    for (int i = 0; i < 4; ++i) engine.onSamplingTick();
    EXPECT_EQ(flagsOf(engine.record()), (std::vector<std::uint8_t>{0, 0, 0x02, 0}));
    SweepSettings settings = engine.record().sweep(engine.record().firstSweep()).settings;
    const std::string noted = resolutionText(settings);
    settings.resolutionNote.clear();
    EXPECT_EQ(noted, resolutionText(settings) + "; по счётчикам драйвера")
        << "the backend's account follows the clock";
}
