// A pattern of 1 ms steps repeated for a few seconds on the simulated UART, paced by the
// program's own timer with the real clock: how late each step's write is after its planned
// moment, and that every step is one modem control write.
// Prints: pattern steps=N writes=W tick_ms=1 late_p50_us=.. late_p99_us=.. late_max_us=..
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/percentile.h"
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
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

    std::vector<std::int64_t> lateNs;
    lateNs.reserve(static_cast<std::size_t>(std::chrono::milliseconds(kRun).count()) + 16);
    player.setStepListener(
        [&](const kv::PlayedStep& s) { lateNs.push_back(s.actualNs - s.plannedNs); });

    QTimer end;
    end.setTimerType(Qt::PreciseTimer);
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &app, [&] {
        player.stop();
        app.quit();
    });
    const kv::Pattern pattern = kv::parsePattern(kPattern);
    player.start(pattern, kv::Playback::Repeat);
    end.start(std::chrono::duration_cast<std::chrono::milliseconds>(kRun));
    app.exec();

    std::sort(lateNs.begin(), lateNs.end());
    std::printf(
        "pattern steps=%zu writes=%llu tick_ms=%d late_p50_us=%lld late_p99_us=%lld "
        "late_max_us=%lld\n",
        lateNs.size(), static_cast<unsigned long long>(registers.modemControlWrites),
        kv::PatternPlayer::tickIntervalMs(pattern),
        static_cast<long long>(kv::bench::percentile(lateNs, 0.50) / 1000),
        static_cast<long long>(kv::bench::percentile(lateNs, 0.99) / 1000),
        static_cast<long long>(lateNs.empty() ? 0 : lateNs.back() / 1000));
    return 0;
}
