// TcsHiResTimer at 1 ms on a real Qt event loop: how many ticks arrive within the run, and how
// late each runs after its own deadline; once idle, once with the GUI thread blocked mid-way.
#include "bench/percentile.h"
#include "core/qt/hires_timer.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kIntervalMs = 1;
constexpr auto kRun = 5s;
// A tick still counts as delivered within this much of the run's end.
constexpr auto kGrace = 100ms;
constexpr auto kStall = 50ms;

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void measure(QCoreApplication& app, const char* label, bool stall) {
    const std::int64_t expected = std::chrono::milliseconds(kRun).count() / kIntervalMs;
    std::vector<std::int64_t> lateNs;
    lateNs.reserve(static_cast<std::size_t>(expected));

    kv::TcsHiResTimer timer;
    timer.setEnabled(false);
    timer.setInterval(kIntervalMs);
    timer.setResolution(kIntervalMs);
    timer.setOnTimer([&] {
        if (static_cast<std::int64_t>(lateNs.size()) >= expected) return;
        lateNs.push_back(nowNs() - timer.tickDeadlineNs());
    });

    QTimer end;
    end.setTimerType(Qt::PreciseTimer);
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &app, [&] { app.quit(); });
    QTimer block;
    block.setTimerType(Qt::PreciseTimer);
    block.setSingleShot(true);
    QObject::connect(&block, &QTimer::timeout, &app, [] { std::this_thread::sleep_for(kStall); });

    timer.setEnabled(true);
    end.start(std::chrono::duration_cast<std::chrono::milliseconds>(kRun + kGrace));
    if (stall) block.start(std::chrono::duration_cast<std::chrono::milliseconds>(kRun / 2));
    app.exec();
    timer.setEnabled(false);

    std::sort(lateNs.begin(), lateNs.end());
    std::printf(
        "%s interval_ms=%d expected=%lld delivered=%zu late_p50_us=%lld late_p99_us=%lld "
        "late_max_us=%lld\n",
        label, kIntervalMs, static_cast<long long>(expected), lateNs.size(),
        static_cast<long long>(kv::bench::percentile(lateNs, 0.50) / 1000),
        static_cast<long long>(kv::bench::percentile(lateNs, 0.99) / 1000),
        static_cast<long long>(lateNs.empty() ? 0 : lateNs.back() / 1000));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    measure(app, "timer", false);
    measure(app, "timer_stall", true);
    return 0;
}
