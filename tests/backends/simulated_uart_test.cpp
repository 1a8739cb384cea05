/*
 * Checks a simulated 8250-style UART register by register, under a fake clock that moves only when
 * a test advances it. Tests write the modem control register and read the modem status back,
 * directly or through UartAccess. In between, the input levels come from a loopback plug, a
 * script, timed edges or the chip's internal loop. A status read clears the change bits, so the
 * number and order of reads matter throughout. The later tests take the same input changes as
 * queued, timestamped line events.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/backends/demo_inputs.h"
#include "core/backends/simulated_uart.h"
#include "core/clock.h"
#include "core/uart_access.h"

using namespace kv;

namespace {

constexpr std::uint16_t kCom2 = 0x2F8;

// The clock is declared before the simulation built on it, so it is constructed first and
// destroyed last. Both helpers default to COM2; passing another base shows that the ports keep
// separate state.
struct SimulatedUartTest : ::testing::Test {
    FakeClock clock;
    SimulatedUart sim{clock};

    std::uint8_t msr(std::uint16_t base = kCom2) { return sim.readRegister(base + 6); }
    void mcr(std::uint8_t value, std::uint16_t base = kCom2) { sim.writeRegister(base + 4, value); }
    // The line bits alone, after the change bits of earlier steps are read away.
    std::uint8_t settledLines(std::uint16_t base = kCom2) {
        // This read is made only for its side effect. After DTR rises, for example, it returns
        // 0xAA and the second read returns 0xA0.
        msr(base);
        return msr(base);
    }
};

}  // namespace

TEST_F(SimulatedUartTest, DivisorLatchTakesOffsetsZeroAndOneOnlyWhileLatchBitIsSet) {
    InstrumentState state;
    state.PortNumber = 2;
    UartAccess access(state, sim, nullptr);
    access.deriveUartBase();
    // 1000 is 0x03E8, stored as low byte 0xE8 and high byte 0x03. 0x1F has bit 7 clear, so the
    // latch is closed again once the format is in place.
    access.programLineFormat(1000, 0x1F);
    EXPECT_EQ(sim.divisor(kCom2), 1000);
    EXPECT_EQ(sim.lineControl(kCom2), 0x1F);

    // With the latch closed, offset 0 is the data register and offset 1 the interrupt enable.
    sim.writeRegister(kCom2 + 0, 0x41);
    sim.writeRegister(kCom2 + 1, 0x05);
    EXPECT_EQ(sim.divisor(kCom2), 1000);
    EXPECT_EQ(sim.readRegister(kCom2 + 1), 0x05);

    // Bit 7 reopens the latch without altering the frame bits. Offsets 0 and 1 now show the
    // divisor bytes, not the 0x41 and 0x05 written while it was closed.
    sim.writeRegister(kCom2 + 3, 0x80 | 0x1F);
    EXPECT_EQ(sim.readRegister(kCom2 + 0), 0xE8);
    EXPECT_EQ(sim.readRegister(kCom2 + 1), 0x03);
    EXPECT_EQ(sim.divisor(0x3F8), 0) << "the other UARTs keep their own latches";
}

TEST_F(SimulatedUartTest, OtherRegistersReadAsAnIdle8250) {
    EXPECT_EQ(sim.readRegister(kCom2 + 5), 0x60) << "transmitter empty";
    EXPECT_EQ(sim.readRegister(kCom2 + 2), 0x01) << "no interrupt pending";
    sim.writeRegister(kCom2 + 7, 0x5A);
    EXPECT_EQ(sim.readRegister(kCom2 + 7), 0x5A);
    mcr(0xFF);
    EXPECT_EQ(sim.readRegister(kCom2 + 4), 0x1F) << "the top three bits do not exist";
    EXPECT_EQ(sim.modemControl(kCom2), 0x1F);
}

TEST_F(SimulatedUartTest, LoopbackPlugJoinsDtrToDsrAndDcdAndRtsToCtsAndRi) {
    // DTR (0x01) raises DSR 0x20 and DCD 0x80, together 0xA0; RTS (0x02) raises CTS 0x10 and RI
    // 0x40, together 0x50. Bits 0x04 and 0x08 reach no input through the plug, so 0x0C gives 0 and
    // 0x0B the same as 0x03.
    const struct {
        std::uint8_t mcr, lines;
    } cases[] = {{0x00, 0x00}, {0x01, 0xA0}, {0x02, 0x50},
                 {0x03, 0xF0}, {0x0C, 0x00}, {0x0B, 0xF0}};
    for (const auto& c : cases) {
        for (std::uint16_t base : UartPortTable) {
            mcr(c.mcr, base);
            EXPECT_EQ(settledLines(base), c.lines) << std::hex << "mcr " << int(c.mcr);
        }
    }
    sim.setLoopbackPlug(false);
    EXPECT_EQ(settledLines(), 0x00) << "no plug: all inputs low";
}

TEST_F(SimulatedUartTest, ChangeBitsShowEachChangeOnceAndReadingClearsThem) {
    mcr(0x01);  // DTR up: DSR and DCD rise
    // The low nibble holds the change bits: 0x01 for CTS, 0x02 for DSR, 0x04 for RI falling, 0x08
    // for DCD.
    EXPECT_EQ(msr(), 0xA0 | 0x02 | 0x08);
    EXPECT_EQ(msr(), 0xA0);
    mcr(0x03);  // RTS up: CTS and RI rise; RI rising is no trailing edge
    EXPECT_EQ(msr(), 0xF0 | 0x01);
    mcr(0x01);  // RTS down: CTS falls, RI's trailing edge
    EXPECT_EQ(msr(), 0xA0 | 0x01 | 0x04);
    mcr(0x00);
    // The levels are 0xA0 at both reads, so comparing levels at read time alone would miss this.
    // The change bits have to be gathered at each write.
    mcr(0x01);  // down and up again between two reads still counts as a change
    EXPECT_EQ(msr(), 0xA0 | 0x02 | 0x08);
    EXPECT_EQ(msr(0x3F8), 0x00) << "another UART saw nothing";
}

TEST_F(SimulatedUartTest, InternalLoopbackModeFeedsTheOutputsBackAsOn16550) {
    // All four inputs are driven high, so any that leaked through the internal loop would show in
    // the cases below.
    sim.setInputLines(kCom2, 0xF0);  // the UART's own loop has precedence over every input
    // Bit 0x10 turns the loop on, and each output then feeds one input: DTR to DSR, RTS to CTS,
    // 0x04 to RI, 0x08 to DCD. Unlike with the plug, DTR does not raise DCD here.
    const struct {
        std::uint8_t mcr, lines;
    } cases[] = {{0x10, 0x00}, {0x11, 0x20}, {0x12, 0x10},
                 {0x14, 0x40}, {0x18, 0x80}, {0x1F, 0xF0}};
    for (const auto& c : cases) {
        mcr(c.mcr);
        EXPECT_EQ(settledLines(), c.lines) << std::hex << "mcr " << int(c.mcr);
    }
    mcr(0x00);
    EXPECT_EQ(settledLines(), 0xF0) << "out of loopback the script drives the inputs again";
}

TEST_F(SimulatedUartTest, ScriptedInputsFollowTheClockAndOutrankThePlug) {
    sim.setInputScript(kCom2, [](std::int64_t ns) -> std::uint8_t {
        return ns < 5'000'000 ? 0x80 : 0x1F;  // low nibble: no line there
    });
    mcr(0x03);
    // The plug would give 0xF0 with DTR and RTS up; the script's 0x80 wins, and DCD's rise sets
    // 0x08.
    EXPECT_EQ(msr(), 0x80 | 0x08);
    clock.advanceMs(5);
    // At exactly 5 ms the script returns 0x1F, cut to 0x10. DCD fell and CTS rose, which sets 0x08
    // and 0x01.
    EXPECT_EQ(msr(), 0x10 | 0x08 | 0x01);
    EXPECT_EQ(msr(0x3F8), 0x00) << "COM1 has no script and DTR/RTS low";

    sim.setInputScript(kCom2, {});
    EXPECT_EQ(settledLines(), 0xF0) << "without a script the plug is back";
}

TEST_F(SimulatedUartTest, DemoScriptDrivesTheFourInputsAtFourRates) {
    applyDemoInputs(sim);
    // The steps fit inputs that flip every 200 ms (RI), 400 ms (CTS), 800 ms (DSR) and 1600 ms
    // (DCD). At 3000 ms the whole flips number 15, 7, 3 and 1, all odd, so all are high; at 3200
    // ms all are even.
    const struct {
        std::int64_t ms;
        std::uint8_t lines;
    } steps[] = {{0, 0x00},   {199, 0x00},  {200, 0x40},  {400, 0x10}, {600, 0x50},
                 {800, 0x20}, {1600, 0x80}, {3000, 0xF0}, {3200, 0x00}};
    for (const auto& s : steps) {
        // Step times count from zero while advanceMs is relative, so each step needs a new clock.
        FakeClock at;
        at.advanceMs(s.ms);
        EXPECT_EQ(demoInputScript()(at.nowNs()), s.lines) << s.ms << " ms";
    }
    clock.advanceMs(600);
    for (std::uint16_t base : UartPortTable) EXPECT_EQ(settledLines(base), 0x50);
}

TEST_F(SimulatedUartTest, PortsOutsideTheUartsFloatAndEveryAccessIsLogged) {
    EXPECT_EQ(sim.readRegister(0x2F7), 0xFF);
    sim.writeRegister(0x300, 0x12);
    mcr(0x01);
    msr();
    // 0x2F7 lies just below COM2 and 0x300 just above it, yet both are logged. The last entry,
    // 0xAA, is DSR and DCD with their change bits.
    EXPECT_EQ(sim.accessLog(),
              (std::vector<SimulatedUart::Access>{
                  {'r', 0x2F7, 0xFF}, {'w', 0x300, 0x12}, {'w', 0x2FC, 0x01}, {'r', 0x2FE, 0xAA}}));
    sim.clearAccessLog();
    sim.setAccessLogLimit(10);
    for (int i = 0; i < 100; ++i) msr();
    EXPECT_LE(sim.accessLog().size(), 10u);
    // The newest entry survives the trimming. It reads 0xA0 because the change bits went with the
    // read before the log was cleared.
    EXPECT_EQ(sim.accessLog().back(), (SimulatedUart::Access{'r', 0x2FE, 0xA0}));
}

TEST_F(SimulatedUartTest, DescriptionSaysItIsASimulation) {
    EXPECT_EQ(sim.description(), "Симуляция (заглушка-петля)");
    // Even all-low fixed lines on one port count as a script.
    sim.setInputLines(0x3F8, 0);
    EXPECT_EQ(sim.description(), "Симуляция (сценарий входов)");
}

TEST_F(SimulatedUartTest, TransmitModelHearsFormatsAndAnswersTheLineStatus) {
    std::vector<std::string> heard;
    sim.setFormatListener([&](std::uint16_t base, std::uint16_t divisor, std::uint8_t lcr) {
        heard.push_back(std::to_string(base) + " " + std::to_string(divisor) + " " +
                        std::to_string(lcr));
    });
    std::uint8_t bits = 0x20;
    sim.setTransmitterStatus(
        [&](std::uint16_t base) -> std::uint8_t { return base == kCom2 ? bits : 0x60; });
    InstrumentState state;
    state.PortNumber = 2;
    UartAccess access(state, sim, nullptr);
    access.deriveUartBase();
    access.programLineFormat(1000, 0x2F);
    // 760 is 0x2F8 and 47 is 0x2F in decimal. Setting the divisor and format takes several
    // register writes, but the listener must not hear a half-set divisor.
    EXPECT_EQ(heard, (std::vector<std::string>{"760 1000 47"})) << "once, when the latch closes";
    EXPECT_EQ(sim.readRegister(kCom2 + 5), 0x20) << "last byte still leaving";
    // The callback's value is cut to the two transmitter bits, 0x20 and 0x40, so 0xFF reads as
    // 0x60.
    bits = 0xFF;
    EXPECT_EQ(sim.readRegister(kCom2 + 5), 0x60) << "only the transmitter bits are its";
    EXPECT_EQ(sim.readRegister(0x3FD), 0x60);
}

namespace {

constexpr std::uint8_t kDsr = 0x20, kRi = 0x40, kCts = 0x10;

}  // namespace

TEST_F(SimulatedUartTest, ScriptedEdgesBetweenTwoReadsLeaveChangeBitsAndCountsAsAn8250) {
    // A 50 us DSR pulse and a 30 us RI pulse, both inside one millisecond between two reads.
    sim.setInputEdges(kCom2, 0,
                      {{200 * kNsPerUs, kDsr},
                       {250 * kNsPerUs, 0},
                       {400 * kNsPerUs, kRi},
                       {430 * kNsPerUs, 0},
                       {600 * kNsPerUs, kCts}});
    // Read at time 0, before the first edge, to fix the starting levels. Each edge gives the full
    // set of levels from its time on, so an entry of 0 ends a pulse.
    EXPECT_EQ(msr(), 0);
    clock.advanceMs(1);
    EXPECT_EQ(msr(), kCts | uart::kMsrDeltaDsr | uart::kMsrTrailingRi | uart::kMsrDeltaCts)
        << "levels as now, a change bit for each input that moved (RI: it fell)";
    // The second count is DSR, the third CTS and the fourth RI.
    EXPECT_EQ(sim.lastChangeCounts(kCom2), (LineCounts{0, 2, 1, 1}))
        << "DSR twice, CTS once, RI only its trailing edge";
    EXPECT_EQ(msr(), kCts) << "the bits were read away";
}

TEST_F(SimulatedUartTest, LineEventsCarryEachEdgeAtItsOwnTimeWithTheCounters) {
    sim.setInputEdges(
        kCom2, 0,
        {{100 * kNsPerUs, kDsr}, {150 * kNsPerUs, 0}, {2 * kNsPerMs, kRi}, {3 * kNsPerMs, 0}});
    clock.advanceNs(10 * kNsPerUs);
    // The watch opens with an event for the levels at its start, stamped 10 us. With the four
    // edges that makes the five delivered.
    sim.startLineEvents(kCom2);
    // One jump passes all the edges, so their times must come from the schedule and not from the
    // moment the events are taken.
    clock.advanceMs(5);
    std::vector<LineEvent> events;
    sim.takeLineEvents(events);
    const std::vector<std::pair<std::int64_t, std::uint8_t>> expected{{10 * kNsPerUs, 0},
                                                                      {100 * kNsPerUs, kDsr},
                                                                      {150 * kNsPerUs, 0},
                                                                      {2 * kNsPerMs, kRi},
                                                                      {3 * kNsPerMs, 0}};
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].timeNs, expected[i].first) << i;
        EXPECT_EQ(events[i].lines, expected[i].second) << i;
        EXPECT_TRUE(events[i].countsKnown);
    }
    EXPECT_EQ(events.back().counts, (LineCounts{0, 2, 0, 1}));
    EXPECT_EQ(sim.lineEventStatus().mode, LineEventMode::Interrupts);
    EXPECT_EQ(sim.lineEventStatus().delivered, 5u);
    EXPECT_EQ(sim.lineEventStatus().overflowed, 0u);
}

TEST_F(SimulatedUartTest, LineEventsFollowThePlugAtEachWriteAndOnlyWhileWatched) {
    // This write makes no event of its own, but its effect is seen in the first event's levels,
    // DSR and DCD.
    mcr(uart::kMcrDtr);  // before the watch: not an event
    clock.advanceMs(1);
    sim.startLineEvents(kCom2);
    clock.advanceMs(1);
    mcr(uart::kMcrDtr | uart::kMcrRts);
    clock.advanceMs(1);
    mcr(0);
    clock.advanceMs(1);
    // Events gathered before the stop can still be taken after it; the DTR write that follows adds
    // none.
    sim.stopLineEvents();
    mcr(uart::kMcrDtr);
    std::vector<LineEvent> events;
    sim.takeLineEvents(events);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].timeNs, 1 * kNsPerMs);
    EXPECT_EQ(events[0].lines, kDsr | 0x80);
    EXPECT_EQ(events[1].timeNs, 2 * kNsPerMs);
    EXPECT_EQ(events[1].lines, 0xF0);
    EXPECT_EQ(events[2].timeNs, 3 * kNsPerMs);
    EXPECT_EQ(events[2].lines, 0);
    EXPECT_EQ(sim.lineEventStatus().mode, LineEventMode::Off);
}
