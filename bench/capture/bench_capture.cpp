// A 1 ms continuous capture in the real main window, offscreen on the simulation, against a bare
// 1 ms sleep loop running beside it in the same process: the CPU each costs, how late the
// analyzer's ticks run and whether every tick arrives.
// Prints: capture_cpu clock_ms=1 cpu_ratio=R late_p99_us=L delivered=D expected=E
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <pthread.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "analyzer/ui/main_window.h"
#include "analyzer/ui/timebase_window.h"
#include "app/hardware.h"
#include "app/start_up.h"
#include "bench/bare_sleep_loop.h"
#include "bench/windows_on_sim.h"
#include "core/backends/backend_options.h"
#include "core/clock.h"
#include "core/instrument_state.h"
#include "core/percentile.h"
#include "core/qt/failure_boundary.h"
#include "core/uart_access.h"

namespace {

using namespace std::chrono_literals;

constexpr int kClockMs = 1;
constexpr auto kRun = 10s;
// A tick due within the run still counts as delivered when it runs this much after its end.
constexpr auto kGrace = 100ms;
// Time for the traces to fill the rows before the capture is measured.
constexpr auto kWarmUp = 300ms;

constexpr std::int64_t kExpected = std::chrono::milliseconds(kRun).count() / kClockMs;

using kv::bench::BareSleepLoop;
using kv::bench::clockNs;
using kv::bench::pumpUntil;

std::int64_t processCpuNs() {
    return clockNs(CLOCK_PROCESS_CPUTIME_ID);
}
std::int64_t monotonicNs() {
    return clockNs(CLOCK_MONOTONIC);  // the sampling timer's clock
}

// CPU per second of wall time.
struct Load {
    std::int64_t cpuNs = 0;
    std::int64_t wallNs = 0;
    double share() const { return wallNs > 0 ? double(cpuNs) / double(wallNs) : 0.0; }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // The windows as the program creates them.
    kv::bench::WindowsOnSim sim("bench_capture", kv::SimInputs::Loopback);
    kv::TForm1* form1 = sim.windows.form1;
    kv::TcsHiResTimer& timer = *form1->controls().csHiResTimer1;

    // Clock 1 ms, a sweep longer than the run; "Непрерывно".
    std::vector<std::int64_t> lateNs;
    lateNs.reserve(static_cast<std::size_t>(kExpected) + 1000);
    // The lateness of each tick as its thread runs it, before the window's own handler.
    std::atomic<std::int64_t> windowStartNs{INT64_MAX}, windowEndNs{INT64_MAX};
    timer.setOnThreadTimer([&] {
        const std::int64_t deadline = timer.tickDeadlineNs();
        if (deadline >= windowStartNs.load() && deadline < windowEndNs.load() &&
            lateNs.size() < lateNs.capacity())
            lateNs.push_back(monotonicNs() - deadline);
        form1->samplingThreadTick();
    });
    sim.applyClock(kClockMs, 65535);
    if (!pumpUntil([&] { return timer.Interval() == kClockMs; }, 2s)) {
        std::fprintf(stderr, "bench_capture: the 1 ms clock was not applied\n");
        return 1;
    }
    form1->controls().SpeedButton2->click();
    kv::bench::pumpFor(std::chrono::duration_cast<std::chrono::milliseconds>(kWarmUp));

    // The capture counts the whole process but the reference loop: the GUI thread, the timer's
    // thread and Qt's own.
    Load capture, loop;
    std::optional<BareSleepLoop> reference;
    reference.emplace(kClockMs);
    const std::int64_t loopCpu0 = reference->cpuNs();
    const std::int64_t cpu0 = processCpuNs();
    const std::int64_t windowStart = monotonicNs();
    windowEndNs = windowStart + std::chrono::nanoseconds(kRun).count();
    windowStartNs = windowStart;
    QTimer runEnd;
    runEnd.setTimerType(Qt::PreciseTimer);
    runEnd.setSingleShot(true);
    QObject::connect(&runEnd, &QTimer::timeout, &app, [&] {
        loop.cpuNs = reference->cpuNs() - loopCpu0;
        capture.cpuNs = processCpuNs() - cpu0 - loop.cpuNs;
        capture.wallNs = loop.wallNs = monotonicNs() - windowStart;
        reference.reset();
        QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(kGrace), &app,
                           [&] { app.quit(); });
    });
    runEnd.start(std::chrono::duration_cast<std::chrono::milliseconds>(kRun));
    app.exec();
    timer.setEnabled(false);  // its thread is gone: lateNs is this thread's again

    const double ratio = loop.share() > 0 ? capture.share() / loop.share() : 0.0;
    std::printf(
        "capture_cpu clock_ms=%d cpu_ratio=%.2f late_p99_us=%lld delivered=%zu "
        "expected=%lld\n",
        kClockMs, ratio, static_cast<long long>(kv::nearestRankPercentile(lateNs, 99) / 1000),
        lateNs.size(), static_cast<long long>(kExpected));
    std::fflush(stdout);
    return sim.failures == 0 ? 0 : 1;
}
