// Capture by edges on the simulation's exact edges: times as scripted, to the nanosecond.
#include <gtest/gtest.h>

#include <vector>

#include "analyzer/engine/edge_capture.h"
#include "analyzer/engine/record/record_text.h"
#include "analyzer/engine/record/vcd_file.h"
#include "core/backends/simulated_uart.h"
#include "core/clock.h"
#include "core/failure.h"
#include "tests/support/vanishing_port.h"

using namespace kv;

namespace {

constexpr std::uint16_t kCom2 = 0x2F8;
// Level bits of the modem status, all in its high nibble. The hidden-change flags checked further
// down are numbered differently, by input: bit 1 (0x02) stands for DSR.
constexpr std::uint8_t kDcd = 0x80, kRi = 0x40, kDsr = 0x20, kCts = 0x10;

// The members are built in the order they stand here. sim needs the clock, and capture is
// constructed from sim, record and clock, so moving capture up would hand it objects that do not
// exist yet.
struct EdgeCaptureTest : ::testing::Test {
    FakeClock clock;
    SimulatedUart sim{clock};
    CaptureRecord record;
    EdgeCapture capture{sim, record, clock};

    // Walks sequence numbers from firstSample() instead of zero, so it stays right for a record
    // that has dropped its oldest samples. Flags are left out and checked separately.
    std::vector<std::pair<std::int64_t, std::uint8_t>> samples() const {
        std::vector<std::pair<std::int64_t, std::uint8_t>> s;
        for (std::uint64_t i = record.firstSample(); i < record.endSample(); ++i)
            s.emplace_back(record.at(i).timeNs, record.at(i).status);
        return s;
    }
};

struct StringSink final : TextSink {
    std::string text;
    void write(std::string_view chunk) override { text.append(chunk); }
};

}  // namespace

// The polls at 2 ms and the stop at 10 ms fall far from the edges, so the expected times can only
// come from the events themselves. The 3 us pulse would vanish in a capture that read levels at
// each poll.
TEST_F(EdgeCaptureTest, AScriptedTrainComesOutWithItsExactTimesWhateverThePolls) {
    // A 50 us DSR pulse, a 3 us CTS pulse, RI and DCD a while later.
    sim.setInputEdges(kCom2, 0,
                      {{1'000 * kNsPerUs, kDsr},
                       {1'050 * kNsPerUs, 0},
                       {1'500 * kNsPerUs, kCts},
                       {1'503 * kNsPerUs, 0},
                       {4'000 * kNsPerUs, kRi | kDcd},
                       {7'250 * kNsPerUs, kDcd}});
    capture.start(kCom2, 2);
    clock.advanceMs(2);
    capture.poll();
    clock.advanceMs(8);
    capture.poll();
    capture.stop();
    // The last entry is no edge: stop() closes the sweep at 10 ms with the levels of the last
    // event, DCD alone, so the final level has a length.
    EXPECT_EQ(samples(),
              (std::vector<std::pair<std::int64_t, std::uint8_t>>{{0, 0},
                                                                  {1'000 * kNsPerUs, kDsr},
                                                                  {1'050 * kNsPerUs, 0},
                                                                  {1'500 * kNsPerUs, kCts},
                                                                  {1'503 * kNsPerUs, 0},
                                                                  {4'000 * kNsPerUs, kRi | kDcd},
                                                                  {7'250 * kNsPerUs, kDcd},
                                                                  {10 * kNsPerMs, kDcd}}))
        << "the start, each edge, and the end of the capture";
    ASSERT_EQ(record.endSweep() - record.firstSweep(), 1u);
    const SweepSettings& s = record.sweep(record.firstSweep()).settings;
    EXPECT_EQ(s.kind, SweepKind::Edges);
    // An edge sweep has no sampling clock, so there are no tick intervals to judge against a
    // requested period.
    EXPECT_FALSE(s.ticksMeasured);
    EXPECT_EQ(s.port, 2);
    EXPECT_EQ(resolutionText(s), "Разрешение по фронтам: точно: фронты сценария симуляции");
    EXPECT_FALSE(capture.running());
    for (std::uint64_t i = record.firstSample(); i < record.endSample(); ++i)
        EXPECT_EQ(record.at(i).flags, 0) << "every change was an event: nothing hidden";
}

// A capture bounded to a number of events keeps exactly that many and closes with the last of
// them, not with the moment it stopped.
TEST_F(EdgeCaptureTest, ACaptureOfSoManyEventsEndsWithItsLast) {
    sim.setInputEdges(kCom2, 0,
                      {{1'000 * kNsPerUs, kDsr}, {1'050 * kNsPerUs, 0}, {1'500 * kNsPerUs, kCts}});
    // The starting levels count as the first event. With a limit of 3 the record takes 0, 1000 and
    // 1050 us; the CTS edge at 1500 us has also passed by the poll at 2 ms, but is left out. Being
    // full also keeps stop() from adding a closing sample at 2 ms.
    capture.limitTo(3);
    capture.start(kCom2, 2);
    clock.advanceMs(2);
    EXPECT_EQ(capture.poll(), 3u);
    EXPECT_TRUE(capture.full());
    capture.stop();
    EXPECT_EQ(samples(), (std::vector<std::pair<std::int64_t, std::uint8_t>>{
                             {0, 0}, {1'000 * kNsPerUs, kDsr}, {1'050 * kNsPerUs, 0}}));
}

TEST_F(EdgeCaptureTest, SavedAndOpenedAsADumpInMicroseconds) {
    sim.setInputEdges(kCom2, 0, {{1'000 * kNsPerUs, kDsr}, {1'050 * kNsPerUs, 0}});
    capture.start(kCom2, 2);
    clock.advanceMs(3);
    // There was no poll before this, so stop() has to fetch the waiting events itself before it
    // closes the sweep at 3 ms.
    capture.stop();
    StringSink sink;
    ASSERT_TRUE(writeVcd(record, sink));
    // The dump counts in microseconds, so the closing sample at 3 ms is #3000. The quote after
    // each 1 or 0 is the dump's identifier for DSR.
    EXPECT_NE(sink.text.find("\n#1000\n1\"\n#1050\n0\"\n#3000\n"), std::string::npos) << sink.text;
    EXPECT_NE(sink.text.find(" mode=edges resolution_ns=1 "), std::string::npos);

    const CaptureRecord back = parseVcd(sink.text, "e.vcd").record;
    // Start, rise, fall and closing sample: the closing one must survive the round trip too.
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back.at(2).timeNs - back.at(1).timeNs, 50 * kNsPerUs) << "a 50 us pulse stays 50 us";
    const SweepSettings& s = back.sweep(back.firstSweep()).settings;
    EXPECT_EQ(s.kind, SweepKind::Edges);
    EXPECT_EQ(s.resolutionNs, 1);
    EXPECT_EQ(s.resolutionNote, "точно: фронты сценария симуляции");
}

TEST_F(EdgeCaptureTest, AFullQueueLosesEventsAndSaysHowMany) {
    std::vector<SimulatedUart::InputEdge> edges;
    // Levels alternate so that each edge is a real change. The edges lie 1 us apart and end at 70
    // ms, inside the 100 ms that pass before the only poll. The typed zero keeps the conditional a
    // uint8_t, as braces refuse a narrowing int.
    for (int i = 1; i <= 70'000; ++i)
        edges.push_back({i * kNsPerUs, i % 2 ? kCts : std::uint8_t{0}});
    sim.setInputEdges(kCom2, 0, edges);
    capture.start(kCom2, 2);
    clock.advanceMs(100);  // one poll for all of them
    capture.poll();
    const std::uint64_t capacity = 1 << 16;
    // The starting levels take a place in the queue as well, hence 70'001 events for 65'536
    // places: 4'465 are lost.
    EXPECT_EQ(capture.lost(), 70'001 - capacity);
    EXPECT_EQ(record.size(), capacity);
    capture.stop();
    EXPECT_EQ(capture.lost(), 70'001 - capacity) << "still told after the end";
}

namespace {

// A backend whose events are handed in by the test.
class GivenEvents final : public UartRegisters, public LineEventSource {
  public:
    // Handed over whole by the next takeLineEvents(), which then empties it, so no event is
    // delivered twice.
    std::vector<LineEvent> pending;
    std::uint8_t readRegister(std::uint16_t) override { return 0; }
    void writeRegister(std::uint16_t, std::uint8_t) override {}
    std::string description() const override { return "test"; }
    LineEventSource* lineEvents() override { return this; }
    void startLineEvents(std::uint16_t) override {}
    void stopLineEvents() override {}
    std::size_t takeLineEvents(std::vector<LineEvent>& out) override {
        // Appends, so events already in the caller's vector stay; the result counts only the ones
        // added now.
        out.insert(out.end(), pending.begin(), pending.end());
        const std::size_t n = pending.size();
        pending.clear();
        return n;
    }
    LineEventStatus lineEventStatus() const override {
        LineEventStatus s;
        s.mode = LineEventMode::Sampling;
        s.resolutionNs = kNsPerMs;
        s.resolutionText = "1 мс: входы опрашиваются";
        return s;
    }
};

}  // namespace

TEST(EdgeCapture, ChangesTheEventsMissedAreMarkedByTheCounters) {
    GivenEvents backend;
    FakeClock clock;
    CaptureRecord record;
    EdgeCapture capture(backend, record, clock);
    // Can be filled before start() because startLineEvents() here leaves the list alone. The
    // counts run DCD, DSR, CTS, RI. At 2 ms DSR is high as before, yet its count went from 1 to 3:
    // two changes no event showed. CTS went from 0 to 1 along with its level, so nothing of it is
    // hidden.
    backend.pending = {{0, 0, {0, 0, 0, 0}, true},
                       {1 * kNsPerMs, kDsr, {0, 1, 0, 0}, true},
                       {2 * kNsPerMs, kDsr | kCts, {0, 3, 1, 0}, true},  // DSR went and came back
                       {3 * kNsPerMs, kCts, {0, 4, 1, 0}, true}};
    capture.start(kCom2, 2);
    capture.poll();
    ASSERT_EQ(record.size(), 4u);
    EXPECT_EQ(record.at(2).flags, 0x02);
    // DSR fell and its count rose by one, from 3 to 4: the event accounts for the whole change.
    EXPECT_EQ(record.at(3).flags, 0);
    EXPECT_EQ(resolutionText(record.sweep(0).settings),
              "Разрешение по фронтам: 1 мс: входы опрашиваются");
}

TEST(EdgeCapture, ABackendWithoutEventsRefusesInTheProgramsWords) {
    // Does not override lineEvents(), so the answer of the base class is what makes the capture
    // unavailable.
    struct Plain final : UartRegisters {
        std::uint8_t readRegister(std::uint16_t) override { return 0; }
        void writeRegister(std::uint16_t, std::uint8_t) override {}
        std::string description() const override { return "direct"; }
    } plain;
    FakeClock clock;
    CaptureRecord record;
    EdgeCapture capture(plain, record, clock);
    EXPECT_FALSE(capture.available());
    try {
        capture.start(kCom2, 2);
        // Reached only if start() does not throw; without it the test would pass when nothing was
        // refused.
        ADD_FAILURE() << "started";
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), kEdgeCaptureUnavailable);
    }
    // A refused start must not leave the capture marked as running.
    EXPECT_FALSE(capture.running());
}

TEST(RecordText, TheResolutionOfASampledSweepIsItsClockAndRiIsExplained) {
    SweepSettings s;
    s.clockPeriodMs = 5;
    EXPECT_EQ(resolutionText(s),
              "Разрешение: такт 5 мс (изменение между отсчётами видно не раньше следующего "
              "отсчёта)");
    EXPECT_NE(riCountingText(s).find("только по заднему фронту"), std::string::npos);
    // The default is true, which the check above relies on.
    s.riTrailingOnly = false;
    EXPECT_EQ(riCountingText(s), "Вх. 4 (RI): устройство считает каждое изменение RI");
}

// A stopped watch says Off; how its events came stays known, for the summary of a capture.
TEST(EdgeCaptureGathering, TheWayTheEventsCameOutlivesTheWatch) {
    const struct {
        LineEventMode gathering;
        bool gone;
        LineEventMode said;
    } cases[] = {
        {LineEventMode::Sampling, false, LineEventMode::Sampling},
        {LineEventMode::Interrupts, false, LineEventMode::Interrupts},
        {LineEventMode::Sampling, true, LineEventMode::Ended},
    };
    for (const auto& c : cases) {
        FakeClock clock;
        test::VanishingPort port;
        port.gathering = c.gathering;
        CaptureRecord record;
        EdgeCapture capture{port, record, clock};
        EXPECT_EQ(capture.gatheredBy(), LineEventMode::Off);
        capture.start(kCom2, 2);
        // One event at the start time gives the poll something to take while the port is still
        // there.
        port.pending = {{clock.nowNs(), 0, {}, false}};
        capture.poll();
        // Set after the poll, so the port disappears in the middle of a capture and stop() is what
        // meets it.
        port.gone = c.gone;
        clock.advanceMs(5);
        capture.stop();
        EXPECT_EQ(capture.status().mode, c.gone ? LineEventMode::Ended : LineEventMode::Off);
        // In the first two cases status() has fallen back to Off while gatheredBy() keeps the
        // mode; for a vanished port both say Ended.
        EXPECT_EQ(capture.gatheredBy(), c.said);
    }
}
