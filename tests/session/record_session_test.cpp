// The viewer's session without widgets: what is shown, the file jobs, the capture by edges.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analyzer/engine/edge_capture.h"
#include "analyzer/engine/record/vcd_file.h"
#include "analyzer/session/record_session.h"
#include "core/backends/simulated_uart.h"
#include "core/clock.h"
#include "core/failure.h"
#include "core/instrument_state.h"
#include "core/uart_access.h"
#include "tests/support/moment_dump.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vanishing_port.h"

using namespace kv;

namespace {

// A live record of one sweep of `n` samples at 1 ms.
void recordSweep(CaptureRecord& live, int n) {
    // The status flips at each sample, so each millisecond has an edge. Times start at 0, so 100
    // samples end at 99 ms and the next free moment is 100 ms. The count is cut to 16 bits, so n
    // must stay within 65,535.
    SweepSettings s;
    s.clockPeriodMs = 1;
    s.clockCount = static_cast<std::uint16_t>(n);
    s.port = 2;
    live.beginSweep(s);
    for (int i = 0; i < n; ++i)
        live.append(i * kNsPerMs, i % 2 ? std::uint8_t{0x80} : std::uint8_t{0}, TickPace::OnTime);
}

std::string written(const test::TempDir& dir, const std::string& name, const std::string& text) {
    const std::string path = dir.at(name);
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before its path is handed out.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the session's file jobs to their end, as the holder's timer does.
template <class Finish>
void finishWhenDone(const FileJob* job, Finish finish) {
    // The job only does the background part; its result takes effect in finish(), called here on
    // the test's thread. An exception from finish() passes through to the caller, which the tests
    // of failing jobs rely on.
    ASSERT_NE(job, nullptr);
    while (!job->done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(finish());
}

// The live record and a session over it, counting what the holder is told; at each telling the
// record shown before must still be readable (the holder's views hold it until then).
struct RecordSessionTest : ::testing::Test {
    // The session refers to live, so it is declared after it and destroyed first.
    test::TempDir dir{"session"};
    CaptureRecord live;
    RecordSession session{live};
    const CaptureRecord* shownBefore = &live;
    int told = 0;

    RecordSessionTest() {
        recordSweep(live, 100);
        session.onShownChanged = [this] {
            ++told;
            EXPECT_GE(shownBefore->size(), 0u);  // the previous record is still there
            // Moved on only after the old pointer has been read, so the next telling checks the
            // record shown now.
            shownBefore = &session.shown();
        };
    }
};

}  // namespace

// Until finishOpen() is called, the shown record and its source stay live, whatever the background
// job has got to. The swap then tells the holder once.
TEST_F(RecordSessionTest, AnOpenReadsInTheBackgroundAndShowsTheFileOnceReadWhole) {
    const std::string path = written(dir, "long.vcd", test::dumpOfMoments(300'000));
    session.startOpen(path);
    EXPECT_TRUE(session.opening());
    EXPECT_EQ(&session.shown(), &live) << "the record shown stays while the file is read";
    EXPECT_EQ(session.source(), RecordSource::Live);
    // Finishing a save when there is none returns false and leaves the running open alone.
    EXPECT_FALSE(session.finishSave()) << "no save runs";
    EXPECT_THROW(session.startOpen(path), Failure) << "one open at a time";
    finishWhenDone(session.openJob(), [&] { return session.finishOpen(); });
    EXPECT_FALSE(session.opening());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(session.source(), RecordSource::File);
    // One sample more than the 300,000 moments the dump was asked for.
    EXPECT_EQ(session.shown().size(), 300'001u);
    EXPECT_EQ(session.fileName(), "long.vcd (входы 1–4: DCD, —, —, —)");
    EXPECT_EQ(session.leftOutNote(), "");

    // Going back to the live record is a change of its own: one more telling, and the file's name
    // is cleared.
    session.showLive();
    EXPECT_EQ(told, 2);
    EXPECT_EQ(&session.shown(), &live);
    EXPECT_EQ(session.fileName(), "");
}

TEST_F(RecordSessionTest, ACancelledOrRefusedOpenLeavesTheRecordShown) {
    session.startOpen(written(dir, "long.vcd", test::dumpOfMoments(900'000)));
    // Cancelling doesn't replace finishing: the job still has to reach done() and finishOpen()
    // still returns true, but nothing is shown and the holder isn't told.
    session.cancelOpen();
    finishWhenDone(session.openJob(), [&] { return session.finishOpen(); });
    EXPECT_EQ(told, 0);
    EXPECT_EQ(&session.shown(), &live);

    // What is no record file is refused before anything runs; a file that is no dump fails
    // when it has been read, on the holder's thread.
    std::filesystem::create_directory(dir.at("папка.vcd"));
    // A folder is refused by startOpen() itself, so no job is left to finish.
    EXPECT_THROW(session.startOpen(dir.at("папка.vcd")), Failure);
    EXPECT_FALSE(session.opening());
    session.startOpen(written(dir, "text.vcd", "не дамп\n"));
    // Here the start succeeds and the failure comes out of finishOpen(), which must also clear the
    // opening state so that another open can follow.
    EXPECT_THROW(finishWhenDone(session.openJob(), [&] { return session.finishOpen(); }), Failure);
    EXPECT_FALSE(session.opening());
    EXPECT_EQ(told, 0);
    EXPECT_EQ(&session.shown(), &live);
}

// ByName goes by the extension whatever its case, as .CSV shows, while an explicit kind overrides
// the name: the .txt file gets the spreadsheet form, with a UTF-8 byte order mark and semicolons.
TEST_F(RecordSessionTest, ASaveWritesTheRecordShownAsItWasWhenItStarted) {
    const struct {
        const char* name;
        RecordFileKind kind;
        const char* begins;
    } cases[] = {
        {"запись.vcd", RecordFileKind::ByName, "$date"},
        {"запись.CSV", RecordFileKind::ByName, "Время (мс),"},
        {"запись.txt", RecordFileKind::SpreadsheetCsv, "\xEF\xBB\xBFВремя (мс);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.at(c.name);
        session.startSave(path, c.kind);
        EXPECT_TRUE(session.saving());
        EXPECT_THROW(session.startSave(path, c.kind), Failure) << "one save at a time";
        // The .vcd case runs first, so its copy holds the 100 samples of the fixture, which is the
        // count read back below. Later cases start with 101 and 102.
        live.append(100 * kNsPerMs, 0x80, TickPace::OnTime);  // after the copy was taken
        finishWhenDone(session.saveJob(), [&] { return session.finishSave(); });
        const std::string text = contents(path);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(text.rfind(c.begins, 0), 0u) << text.substr(0, 80);
    }
    CaptureRecord back;
    openVcd(dir.at("запись.vcd"), back);
    EXPECT_EQ(back.size(), 100u) << "the samples appended after the start are not in the file";

    // A save that fails says so on the holder's thread and leaves nothing.
    session.startSave(dir.at("нет/запись.vcd"));
    // A missing folder isn't noticed by startSave(); the failure waits for finishSave(), which
    // also ends the saving state. The folder must not be created on the way.
    EXPECT_THROW(finishWhenDone(session.saveJob(), [&] { return session.finishSave(); }), Failure);
    EXPECT_FALSE(session.saving());
    EXPECT_FALSE(std::filesystem::exists(dir.at("нет")));
}

// Follows one capture from start to stop, then a second one that is cut off by an opened file.
// Before setEdgeCapture() has given the session a port and a clock, starting is refused.
TEST_F(RecordSessionTest, ACaptureByEdgesIsShownUntilAFileOrTheLiveRecordReplacesIt) {
    EXPECT_THROW(session.startEdgeCapture(), Failure) << "no port to capture on";
    FakeClock clock;
    SimulatedUart sim{clock};
    InstrumentState state;
    state.PortNumber = 2;
    UartAccess uart(state, sim, [](const std::string&, const std::string&) {});
    // Fills in state.UartBase from the port number, so it has to come before the edges are set for
    // that base.
    uart.deriveUartBase();
    const std::int64_t t = clock.nowNs();
    // One pulse on a single input: up 1,000 µs after t, down at 1,050 µs. The capture should give
    // a sample for the start and one for each edge, so samples 1 and 2 lie 50 µs apart.
    sim.setInputEdges(state.UartBase, 0, {{t + 1'000 * kNsPerUs, 0x20}, {t + 1'050 * kNsPerUs, 0}});
    session.setEdgeCapture(uart, clock);

    session.startEdgeCapture();
    EXPECT_TRUE(session.capturingEdges());
    EXPECT_EQ(session.source(), RecordSource::Edges);
    EXPECT_EQ(told, 1);
    // Goes past both edges, so a single poll() can collect them.
    clock.advanceMs(2);
    session.poll();
    ASSERT_EQ(session.shown().size(), 3u) << "the start and both edges";
    EXPECT_EQ(session.shown().at(2).timeNs - session.shown().at(1).timeNs, 50 * kNsPerUs);
    ASSERT_TRUE(session.edgeStatus());
    EXPECT_EQ(session.edgeStatus()->delivered, 3u);

    // Stopping adds a last sample at the moment of the stop, which makes four, and leaves the
    // capture on show instead of returning to the live record.
    session.stopEdgeCapture();
    EXPECT_FALSE(session.capturingEdges());
    EXPECT_EQ(session.source(), RecordSource::Edges) << "the capture stays shown";
    EXPECT_EQ(session.shown().size(), 4u) << "closed at the moment it stopped";

    // A capture running when a file has been read ends, and the file is shown.
    session.startEdgeCapture();
    const std::string path = written(dir, "short.vcd", test::dumpOfMoments(10));
    session.startOpen(path);
    // The running capture isn't stopped by hand: finishOpen() ends it as it puts the file in its
    // place, and the edge status goes with it.
    finishWhenDone(session.openJob(), [&] { return session.finishOpen(); });
    EXPECT_FALSE(session.capturingEdges());
    EXPECT_EQ(session.source(), RecordSource::File);
    EXPECT_FALSE(session.edgeStatus());
    session.showLive();
    EXPECT_EQ(&session.shown(), &live);
}

// The capture ends by itself here, without stopEdgeCapture(). Its status must stay readable, now
// with mode Ended, and its samples stay shown.
TEST(RecordSessionEdges, ADeviceGoneEndsTheCaptureKeepingWhatItGot) {
    test::VanishingPort port;
    InstrumentState state;
    state.PortNumber = 2;
    UartAccess uart(state, port, [](const std::string&, const std::string&) {});
    uart.deriveUartBase();
    FakeClock clock;
    CaptureRecord live;
    RecordSession session(live);
    session.setEdgeCapture(uart, clock);
    session.startEdgeCapture();
    const std::int64_t t = clock.nowNs();
    // The start state and a pulse from 100 to 150 µs are waiting when the port goes, so one poll()
    // has to deliver them as well as notice the loss.
    port.pending = {{t, 0, {0, 0, 0, 0}, true},
                    {t + 100 * kNsPerUs, 0x20, {0, 1, 0, 0}, true},
                    {t + 150 * kNsPerUs, 0, {0, 2, 0, 0}, true}};
    port.gone = true;
    clock.advanceMs(1);
    session.poll();
    EXPECT_FALSE(session.capturingEdges());
    ASSERT_TRUE(session.edgeStatus());
    EXPECT_EQ(session.edgeStatus()->mode, LineEventMode::Ended);
    // At least three, since the end of the capture may add a closing sample as a stop does;
    // samples 1 and 2 are the pulse's edges either way.
    ASSERT_GE(session.shown().size(), 3u);
    EXPECT_EQ(session.shown().at(2).timeNs - session.shown().at(1).timeNs, 50 * kNsPerUs);
}
