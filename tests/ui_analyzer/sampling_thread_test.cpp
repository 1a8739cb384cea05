// The main window with its sampling timer running: the timer's own thread runs every tick whole
// (read, traces, record, trigger, the end of a sweep) while the GUI thread only draws, at most
// once a display frame. Real time and real threads, for ThreadSanitizer too. Its own program: it
// counts the allocations of the whole process.

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analyzer/engine/stream/stream_reader.h"
#include "analyzer/ui/about_window.h"
#include "analyzer/ui/disk_recorder.h"
#include "analyzer/ui/main_window.h"
#include "analyzer/ui/timebase_window.h"
#include "analyzer/ui/trigger_window.h"
#include "core/backends/simulated_uart.h"
#include "core/clock.h"
#include "core/instrument_lock.h"
#include "core/qt/failure_boundary.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/pump.h"
#include "tests/support/unexpected_boxes.h"
#include "tests/ui_analyzer/analyzer_windows.h"

namespace {

using namespace std::chrono_literals;
using kv::test::pumpFor;
using kv::test::pumpUntil;

constexpr auto kFrame = std::chrono::nanoseconds(1'000'000'000 / 60);

// The analyzer's windows as the program makes them, on the simulation's loopback plug, with
// the sampling timer ticking on its own thread.
struct RunningWindows : AnalyzerWindowsOn<kv::SteadyClock> {
    RunningWindows() : AnalyzerWindowsOn<kv::SteadyClock>(false) {}
    ~RunningWindows() { form1.controls().samplingTimer()->setEnabled(false); }

    kv::TcsHiResTimer& timer() const { return *form1.controls().samplingTimer(); }
    // "Применить" with these fields, as the user does; true once the timer ticks at the period.
    bool applyTimebase(const char* periodMs, const char* clocks) {
        form2.controls().clockPeriodField()->setText(QString::fromLatin1(periodMs));
        form2.controls().clockCountField()->setText(QString::fromLatin1(clocks));
        form2.controls().applyButton()->click();
        const int period = QString::fromLatin1(periodMs).toInt();
        return pumpUntil([&] { return timer().Interval() == period && timer().running(); });
    }
    // Waits until what the window shows is all the engine did.
    bool shownUpToDate() {
        return pumpUntil([&] {
            const std::lock_guard lock(kv::instrumentLock());
            return form1.record().endSample() == form1.engine().record().endSample() &&
                   static_cast<std::size_t>(form1.controls().traceRow(1)->caption().size()) ==
                       form1.engine().traces()[0].size();
        });
    }
};

// A 50-clock single sweep at 1 ms while the GUI thread handles no event for 200 ms: the
// sampling thread takes exactly its 50 samples, allocating nothing, and stops; the window shows
// the sweep and "Стоп" at its next frame.
TEST(SamplingThread, EndsTheSweepWhileTheWindowIsHeldUp) {
    RunningWindows w;
    ASSERT_TRUE(w.applyTimebase("1", "50"));
    w.form1.controls().singleButton()->click();
    long allocated = 0;
    {
        const kv::test::AllocationCount count;
        std::this_thread::sleep_for(200ms);
        allocated = count.now();
    }
    EXPECT_EQ(allocated, 0) << "the sampling thread's ticks allocate nothing";
    {
        const std::lock_guard lock(kv::instrumentLock());
        const kv::CaptureRecord& record = w.form1.engine().record();
        ASSERT_EQ(record.size(), 50u);
        EXPECT_EQ(w.form1.engine().traces()[0].size(), 50u);
        EXPECT_EQ(w.form1.analyzerView().runButtonDown(), kv::RunButton::Stop);
        EXPECT_EQ(record.sweep(record.firstSweep()).settings.clockPeriodMs, 1);
    }
    EXPECT_TRUE(w.form1.controls().singleButton()->isChecked()) << "nothing drawn meanwhile";

    ASSERT_TRUE(pumpUntil([&] { return w.form1.controls().stopButton()->isChecked(); }));
    ASSERT_TRUE(w.shownUpToDate());
    EXPECT_EQ(w.form1.record().size(), 50u);
    EXPECT_EQ(w.form1.controls().traceRow(1)->caption().size(), 50);
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
}

// A continuous run at 1 ms: the window is woken at most once a display frame, yet shows every
// sample; a new clock asked for while it runs restarts the timer, and the sweeps after it keep
// the new period.
TEST(SamplingThread, WakesTheWindowAtMostOnceAFrameAndChangesTheClockWhileRunning) {
    RunningWindows w;
    ASSERT_TRUE(w.applyTimebase("1", "1000"));
    w.form1.controls().continuousButton()->click();
    const int framesBefore = w.form1.sampledFrames();
    const auto start = std::chrono::steady_clock::now();
    pumpFor(500ms);
    const auto span = std::chrono::steady_clock::now() - start;
    const int frames = w.form1.sampledFrames() - framesBefore;
    EXPECT_GE(frames, 5) << "the window follows";
    // About one a frame, far from one a tick (the exact bound, on the injected clock, is
    // MainWindowTest.SampledTicksAreShownAFrameAtATime): a late tick may start a frame early
    // by half its spacing on a loaded machine.
    EXPECT_LE(frames, static_cast<int>(span / (kFrame / 2)) + 2);
    {
        const std::lock_guard lock(kv::instrumentLock());
        EXPECT_GE(w.form1.engine().record().size(), 250u);
    }

    ASSERT_TRUE(w.applyTimebase("2", "1000"));
    pumpFor(200ms);
    w.form1.controls().stopButton()->click();
    ASSERT_TRUE(w.shownUpToDate());
    const kv::CaptureRecord& shown = w.form1.record();
    const std::uint64_t last = shown.endSweep() - 1;
    EXPECT_EQ(shown.sweep(last).settings.clockPeriodMs, 2);
    EXPECT_EQ(shown.sweep(shown.firstSweep()).settings.clockPeriodMs, 1);
    const kv::SweepTiming timing = shown.timing(last);
    ASSERT_GE(timing.intervals, 20u);
    EXPECT_NEAR(static_cast<double>(timing.meanNs), 2e6, 0.5e6) << "the new clock's ticks alone";
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});
}

// "Запись на диск…" while the sampling thread appends: the record file is fed on that thread,
// after each tick that gave the record samples, and gets every sample of the sweep.
TEST(SamplingThread, FeedsTheRecordFileOnTheSamplingThread) {
    RunningWindows w;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("поток.kvr"));
    ASSERT_TRUE(w.applyTimebase("1", "60"));
    kv::guardedUserAction([&] { w.form1.diskRecorder().start(path); });
    ASSERT_TRUE(w.form1.diskRecorder().recording());
    w.form1.controls().singleButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return w.form1.controls().stopButton()->isChecked(); }));
    ASSERT_TRUE(w.shownUpToDate());
    kv::guardedUserAction([&] { w.form1.diskRecorder().stop(); });
    EXPECT_EQ(w.errorBoxes, std::vector<std::string>{});

    const kv::CaptureRecord& shown = w.form1.record();
    ASSERT_EQ(shown.size(), 60u);
    const auto file = kv::stream::StreamRecord::open(path.toStdString());
    ASSERT_EQ(file->size(), 60u);
    for (std::uint64_t i = 0; i < 60; ++i) {
        EXPECT_EQ(file->at(i).timeNs, shown.at(shown.firstSample() + i).timeNs) << i;
        EXPECT_EQ(file->at(i).status, shown.at(shown.firstSample() + i).status) << i;
    }
}

}  // namespace
