// A pattern of 1 ms steps repeated for a few seconds on the simulated UART, paced by the
// program's own timer with the real clock: how late each step's write is after its planned
// moment, and that every step is one modem control write.
// Then the same under two spinning threads per core, with the real time the process may have,
// and in a child with real time withheld as the reference.
// Prints: pattern steps=N writes=W tick_ms=1 late_p50_us=.. late_p99_us=.. late_max_us=..
//         pattern_load busy=N sched=fifo steps=.. writes=.. tick_ms=1 late_p50_us=.. late_p99_us=..
//         pattern_load busy=N sched=other … (the reference)
#include <QCoreApplication>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/busy_loops.h"
#include "bench/percentile.h"
#include "bench/withheld_realtime.h"
#include "core/backends/simulated_uart.h"
#include "core/clock.h"
#include "core/instrument_state.h"
#include "core/qt/hires_timer.h"
#include "core/qt/hires_timer_control.h"
#include "core/uart_access.h"
#include "generator/engine/pattern/pattern_player.h"
#include "generator/engine/pattern/pattern_text.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kRun = 5s;
constexpr const char* kPattern = "DTR=1 RTS=0 1; DTR=0 RTS=1 1; DTR=1 RTS=1 1; DTR=0 RTS=0 1";

// The simulated UART, counting the writes to its modem control registers.
class CountedRegisters final : public kv::UartRegisters {
  public:
    explicit CountedRegisters(const kv::Clock& clock) : uart_(clock) {
        uart_.setAccessLogLimit(16);
    }
    std::uint8_t readRegister(std::uint16_t port) override { return uart_.readRegister(port); }
    void writeRegister(std::uint16_t port, std::uint8_t value) override {
        if (port % 8 == kv::uart::kModemControl) ++modemControlWrites;
        uart_.writeRegister(port, value);
    }
    std::string description() const override { return uart_.description(); }

    std::uint64_t modemControlWrites = 0;

  private:
    kv::SimulatedUart uart_;
};

kv::TcsHiResTimer* stoppedTimer(QObject* parent) {
    auto* timer = new kv::TcsHiResTimer(parent);
    timer->setEnabled(false);
    return timer;
}

struct Played {
    std::vector<std::int64_t> lateNs;  // sorted
    std::uint64_t writes = 0;
    std::int32_t tickMs = 0;
    kv::Scheduling scheduling;  // of the pacing timer's thread
};

Played play(QCoreApplication& app) {
    kv::SteadyClock clock;
    CountedRegisters registers(clock);
    kv::InstrumentState state;
    state.PortNumber = 2;
    kv::UartAccess uart(state, registers, {});
    uart.deriveUartBase();

    kv::HiResTimerControl pacing, toggle2, toggle3;
    pacing.timer = stoppedTimer(&app);
    toggle2.timer = stoppedTimer(&app);
    toggle3.timer = stoppedTimer(&app);
    kv::PatternPlayer player(uart, pacing, {toggle2, toggle3}, clock);
    pacing.timer->setOnTimer([&] { player.onTick(); });
    // As the program plays it: the steps written on the timer's own thread.
    pacing.timer->setOnThreadTimer([&] { player.onThreadTick(); });

    Played played;
    // Room for every step even when the end comes late: the listener runs on the timer's thread.
    played.lateNs.reserve(2 * static_cast<std::size_t>(std::chrono::milliseconds(kRun).count()));
    player.setStepListener(
        [&](const kv::PlayedStep& s) { played.lateNs.push_back(s.actualNs - s.plannedNs); });

    QTimer end;
    end.setTimerType(Qt::PreciseTimer);
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &app, [&] {
        played.scheduling = pacing.timer->scheduling();
        player.stop();
        app.quit();
    });
    const kv::Pattern pattern = kv::parsePattern(kPattern);
    player.start(pattern, kv::Playback::Repeat);
    end.start(std::chrono::duration_cast<std::chrono::milliseconds>(kRun));
    app.exec();

    std::sort(played.lateNs.begin(), played.lateNs.end());
    played.writes = registers.modemControlWrites;
    played.tickMs = kv::PatternPlayer::tickIntervalMs(pattern);
    return played;
}

long long us(const std::vector<std::int64_t>& sorted, double p) {
    return static_cast<long long>(kv::bench::percentile(sorted, p) / 1000);
}

void printLoaded(const Played& p, unsigned busy) {
    std::printf(
        "pattern_load busy=%u sched=%s steps=%zu writes=%llu tick_ms=%d late_p50_us=%lld "
        "late_p99_us=%lld late_max_us=%lld\n",
        busy, p.scheduling.isRealtime() ? "fifo" : "other", p.lateNs.size(),
        static_cast<unsigned long long>(p.writes), p.tickMs, us(p.lateNs, 0.50), us(p.lateNs, 0.99),
        static_cast<long long>(p.lateNs.empty() ? 0 : p.lateNs.back() / 1000));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const unsigned busy = kv::bench::BusyLoops::perMachine();
    // The reference child: only the loaded run, without real time.
    if (argc > 1 && std::string(argv[1]) == "--reference") {
        Played p;
        {
            const kv::bench::BusyLoops load(busy, std::chrono::seconds(20));
            p = play(app);
        }
        printLoaded(p, busy);
        return 0;
    }
    const Played idle = play(app);
    std::printf(
        "pattern steps=%zu writes=%llu tick_ms=%d late_p50_us=%lld late_p99_us=%lld "
        "late_max_us=%lld\n",
        idle.lateNs.size(), static_cast<unsigned long long>(idle.writes), idle.tickMs,
        us(idle.lateNs, 0.50), us(idle.lateNs, 0.99),
        static_cast<long long>(idle.lateNs.empty() ? 0 : idle.lateNs.back() / 1000));
    std::fflush(stdout);
    Played loaded;
    {
        const kv::bench::BusyLoops load(busy, std::chrono::seconds(20));
        loaded = play(app);
    }
    printLoaded(loaded, busy);
    // The reference one after the other, not beside: each has the machine's load to itself.
    const pid_t pid = ::fork();
    if (pid == 0) {
        kv::bench::withholdRealtime("/tmp/kvillar-bench-pattern-no-bus-" +
                                    std::to_string(::getpid()));
        ::execl(argv[0], argv[0], "--reference", static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int child = 0;
    ::waitpid(pid, &child, 0);
    return WIFEXITED(child) && WEXITSTATUS(child) == 0 ? 0 : 1;
}
