/*
 * Plays whole output runs of the generator on a simulated COM2 and checks the waveform almost to
 * the nanosecond. The engine writes through the serial component into a simulated channel, which
 * leaves levels and times on the transmit line and books its completions with the scheduler. Clock
 * and scheduler move only when a test advances them. A test sets up the view, starts a mode on the
 * engine, lets time pass, and then reads the pulses back from the line.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/backends/sim_transmitter.h"
#include "core/clock.h"
#include "core/uart_access.h"
#include "generator/engine/generator_engine.h"
#include "generator/serial/fake_scheduler.h"
#include "generator/serial/hg_comm.h"
#include "generator/serial/simulated_channel.h"
#include "tests/generator/engine_fixture.h"

using namespace kv;
using namespace kv::test;

namespace {

constexpr std::uint16_t kCom2 = 0x2F8;

// The generator over the serial component on a simulated transmit line, with time driven by hand.
struct TransmitTimeline : ::testing::Test {
    // Declaration order matters: the scheduler, registers, channel and engine are built from
    // members above them, so the clock comes first and the engine is destroyed before what it
    // uses.
    FakeClock clock;
    FakeScheduler scheduler{clock};
    SimTransmitLines lines;
    SimulatedUart regs{clock};
    InstrumentState state;
    UartAccess uart{state, regs, {}};
    ThgComm comm{std::make_unique<SimulatedChannel>(formatsOf(regs), lines, clock, scheduler)};
    FakeGeneratorView view;
    std::vector<std::string> reported;
    GeneratorEngine engine{state, uart, comm, view,
                           [this](const std::exception& e) { reported.push_back(e.what()); }};

    TransmitTimeline() {
        // Time starts away from zero, so a line that never sent (last bit end 0) differs from one
        // that ended just now.
        clock.advanceMs(1000);
        state.PortNumber = 2;
        engine.onWindowCreated();
    }
    const SimTransmitter& line() { return lines.line(kCom2); }
    // Runs the event loop's share of time until nothing more is due.
    void runUntilIdle() {
        while (auto due = scheduler.nextDueNs()) scheduler.advanceTo(*due);
    }
};

// How long `bits` bits take at a divisor, in whole ns.
std::int64_t bitsNs(std::int64_t bits, std::int64_t divisor) {
    // Dividing last keeps the rounding to one step: 100 bits at divisor 1000 give 868,055,555 ns.
    return bits * divisor * 1'000'000'000 / 115200;
}

}  // namespace

TEST_F(TransmitTimeline, SingleSquareWaveTrainIs49PeriodsOf17361Microseconds) {
    view.mode = ModeButton::Single;
    const std::int64_t start = clock.nowNs();
    engine.startSingleTrain();
    const std::int64_t end = line().lastBitEndNs();
    // 49 periods take nine characters of five and a tail of four. The train thus lasts ten whole
    // frames, though its two-bit periods fill only 98 of the 100 bits.
    EXPECT_NEAR(static_cast<double>(end - start), static_cast<double>(bitsNs(10 * 10, 1000)),
                1);  // ten 10-bit frames

    const auto pulses = line().spacePulses(start, end);
    ASSERT_EQ(pulses.size(), 49u);
    for (std::int64_t period : pulsePeriodsNs(pulses))
        EXPECT_NEAR(static_cast<double>(period), 17'361'111, 1);
    for (const SpacePulse& p : pulses) EXPECT_NEAR(static_cast<double>(p.widthNs()), 8'680'555, 1);

    scheduler.advanceTo(end - 1);
    EXPECT_EQ(view.mode, ModeButton::Single);
    scheduler.advanceTo(end);
    EXPECT_EQ(view.mode, ModeButton::Stop);
    EXPECT_TRUE(comm.isOpen());
    EXPECT_TRUE(line().levelAt(end + bitsNs(100, 1000)));
}

TEST_F(TransmitTimeline, ASingleTrainOfZeroPeriodsIsOverAtOnce) {
    view.mode = ModeButton::Single;
    view.size = "0";
    const std::int64_t start = clock.nowNs();
    engine.startSingleTrain();
    // Even an empty train ends through the scheduler, so the mode changes only once the loop runs,
    // with the clock still at the start.
    EXPECT_EQ(view.mode, ModeButton::Single);
    runUntilIdle();
    EXPECT_EQ(clock.nowNs(), start);
    EXPECT_EQ(view.mode, ModeButton::Stop);
    EXPECT_EQ(line().lastBitEndNs(), 0);
    EXPECT_TRUE(comm.isOpen());
}

TEST_F(TransmitTimeline, EveryShapesSingleTrainsCarryTheirPeriods) {
    const Shape shapes[] = {Shape::Meander, Shape::Q3,    Shape::Q4,   Shape::Q5,
                            Shape::Q6,      Shape::Q3of4, Shape::Q4of5};
    // These digits give divisor 12, at which a two-bit period lasts 208,333 ns.
    view.digits = {0, 0, 0, 1, 2};
    for (const Shape shape : shapes) {
        engine.selectShape(shape);
        for (int n = 1; n <= 12; ++n) {
            SCOPED_TRACE(std::string(shapeHint(shape)) + " n=" + std::to_string(n));
            view.size = std::to_string(n);
            view.mode = ModeButton::Single;
            // The clock runs on between trains, so each window opens at its own start and leaves
            // earlier pulses out.
            const std::int64_t start = clock.nowNs();
            engine.startSingleTrain();
            runUntilIdle();
            EXPECT_EQ(view.mode, ModeButton::Stop);
            const auto pulses = line().spacePulses(start, clock.nowNs());
            ASSERT_EQ(pulses.size(), static_cast<std::size_t>(n));
            for (std::int64_t period : pulsePeriodsNs(pulses))
                EXPECT_NEAR(static_cast<double>(period),
                            static_cast<double>(bitsNs(state.PeriodBits, 12)), 1);
        }
    }
}

TEST_F(TransmitTimeline, ContinuousRefillsAfterEachTransmitEmpty) {
    view.mode = ModeButton::Continuous;
    const std::int64_t start = clock.nowNs();
    engine.startContinuous();
    const std::int64_t refill = bitsNs(220 * 10, 1000);
    for (int i = 1; i <= 3; ++i) {
        scheduler.advanceTo(*scheduler.nextDueNs());
        // The first event comes when one block has gone out and queues another, so after event i
        // the line is booked for i + 1 blocks of about 19.1 s. The tolerance grows with i because
        // each block may add its own rounding.
        EXPECT_NEAR(static_cast<double>(line().lastBitEndNs() - start),
                    static_cast<double>((i + 1) * refill), i + 2);
    }
    // At the third event three blocks have played out; the fourth lies beyond the window.
    EXPECT_EQ(line().countSpacePulses(start, clock.nowNs()), 3u * 220 * 5);
}

TEST_F(TransmitTimeline, StopDiscardsWhatIsQueued) {
    view.mode = ModeButton::Continuous;
    engine.startContinuous();
    // The first block lasts about 19 s, so nearly all of it is still queued when the stop comes.
    scheduler.advanceMs(100);
    view.mode = ModeButton::Stop;
    engine.stopOutput1();
    const std::int64_t stopped = clock.nowNs();
    EXPECT_FALSE(comm.isOpen());
    EXPECT_EQ(line().lastBitEndNs(), stopped);
    runUntilIdle();
    EXPECT_EQ(line().countSpacePulses(stopped, stopped + 10'000'000'000), 0u);
}

TEST_F(TransmitTimeline, BurstsGoOutEveryLengthenedPeriod) {
    view.mode = ModeButton::Bursts;
    engine.startBursts();
    EXPECT_EQ(view.burstPeriod, "852");
    const std::int64_t start = clock.nowNs();
    EXPECT_EQ(line().countSpacePulses(start, start + 852'000'000), 0u);
    // Starting the mode sends nothing; the tick does. The clock need not move afterwards, since
    // the line already holds the times of queued pulses.
    engine.onBurstTick();
    const auto pulses = line().spacePulses(start, start + 852'000'000);
    EXPECT_EQ(pulses.size(), 49u);
}

TEST_F(TransmitTimeline, ATrainOverTheOutputBufferIsRefusedAndNothingIsSent) {
    view.mode = ModeButton::Single;
    // A character carries five periods: 10241 needs 2049 bytes, one too many, while 10240 fills
    // the 2048-byte buffer exactly.
    view.size = "10241";
    const std::int64_t start = clock.nowNs();
    EXPECT_EQ(failureOf([&] { engine.startSingleTrain(); }),
              "Не удалось передать на порт COM2 (симуляция) 2049 байт: выходной буфер вмещает "
              "2048");
    EXPECT_EQ(line().countSpacePulses(start, start + 10'000'000'000), 0u);
    EXPECT_EQ(view.mode, ModeButton::Single);
    view.size = "10240";
    EXPECT_EQ(failureOf([&] { engine.startSingleTrain(); }), "");
}
