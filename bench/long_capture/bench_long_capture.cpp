// A continuous 1 ms capture in the real windows, offscreen on the simulation, for some minutes,
// with output 1 in bursts, DTR and RTS toggling and the record's viewer following: whether the
// process's memory stays flat, and the CPU it costs against a bare 1 ms sleep loop beside it.
// Usage: bench_long_capture [minutes] (3 unless given).
// Prints: long_capture minutes=M rss_start_mb=S rss_end_mb=E rss_max_mb=X cpu_ratio=R samples=N
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <pthread.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "analyzer/ui/main_window.h"
#include "analyzer/ui/record_window.h"
#include "analyzer/ui/timebase_window.h"
#include "app/hardware.h"
#include "app/start_up.h"
#include "bench/bare_sleep_loop.h"
#include "bench/windows_on_sim.h"
#include "core/backends/backend_options.h"
#include "core/clock.h"
#include "core/instrument_state.h"
#include "core/qt/failure_boundary.h"
#include "core/uart_access.h"
#include "generator/ui/output_lines_window.h"

namespace {

using namespace std::chrono_literals;

constexpr int kClockMs = 1;
// Time for the windows to settle (traces filled, the viewer drawn once) before the start's
// memory is taken.
constexpr auto kWarmUp = 5s;

using kv::bench::BareSleepLoop;
using kv::bench::clockNs;
using kv::bench::pumpFor;

// Resident memory of the process, MB.
double rssMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double minutes = argc > 1 ? std::atof(argv[1]) : 3.0;
    if (!(minutes > 0)) {
        std::fprintf(stderr, "bench_long_capture: minutes must be a positive number\n");
        return 2;
    }

    kv::bench::WindowsOnSim sim("bench_long_capture", kv::SimInputs::Demo);
    kv::Windows& windows = sim.windows;
    kv::TForm1* form1 = windows.form1;
    windows.record->show();

    // Clock 1 ms, the longest sweep, "Непрерывно"; output 1 in bursts, DTR and RTS toggling.
    sim.applyClock(kClockMs, 65535);
    pumpFor(500ms);
    form1->controls().SpeedButton2->click();
    const kv::TForm3::Controls& outputs = windows.form3->controls();
    outputs.SpeedButton10->click();
    outputs.SpeedButton17->click();
    outputs.SpeedButton18->click();
    pumpFor(std::chrono::duration_cast<std::chrono::milliseconds>(kWarmUp));

    const double rssStart = rssMb();
    double rssMax = rssStart;
    const std::uint64_t samples0 = form1->record().endSample();
    std::optional<BareSleepLoop> reference;
    reference.emplace(kClockMs);
    const std::int64_t loopCpu0 = reference->cpuNs();
    const std::int64_t cpu0 = clockNs(CLOCK_PROCESS_CPUTIME_ID);
    const std::int64_t wall0 = clockNs(CLOCK_MONOTONIC);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] { rssMax = std::max(rssMax, rssMb()); });
    watch.start(1000);
    QTimer::singleShot(static_cast<int>(minutes * 60'000), Qt::PreciseTimer, &app,
                       [&] { app.quit(); });
    app.exec();
    const std::int64_t wall = clockNs(CLOCK_MONOTONIC) - wall0;
    const std::int64_t loopCpu = reference->cpuNs() - loopCpu0;
    const std::int64_t captureCpu = clockNs(CLOCK_PROCESS_CPUTIME_ID) - cpu0 - loopCpu;
    reference.reset();
    const double rssEnd = rssMb();
    rssMax = std::max(rssMax, rssEnd);
    const std::uint64_t samples = form1->record().endSample() - samples0;
    form1->controls().csHiResTimer1->setEnabled(false);

    const double ratio =
        loopCpu > 0 ? static_cast<double>(captureCpu) / static_cast<double>(loopCpu) : 0.0;
    std::printf(
        "long_capture minutes=%g rss_start_mb=%.1f rss_end_mb=%.1f rss_max_mb=%.1f "
        "cpu_ratio=%.2f samples=%llu wall_s=%.1f\n",
        minutes, rssStart, rssEnd, rssMax, ratio, static_cast<unsigned long long>(samples),
        static_cast<double>(wall) / 1e9);
    std::fflush(stdout);
    return sim.failures == 0 ? 0 : 1;
}
