// Cost of one analyzer tick while the traces are short and while they hold a full sweep.
// Prints: tick_cost short_ns=X long_ns=Y ratio=R
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "analyzer/engine/analyzer_engine.h"
#include "analyzer/engine/plain_analyzer_view.h"
#include "bench/percentile.h"
#include "bench/toggled_lines.h"

namespace {

using kv::bench::ToggledLines;

struct QuietView : kv::PlainAnalyzerView {
    QuietView() {
        run = kv::RunButton::Continuous;
        clockPeriod = "1";
        clockCount = analysisPeriod = "65535";
        timerInterval = 1;
    }
};

using Clock = std::chrono::steady_clock;

constexpr int kBatch = 8;     // ticks timed together
constexpr int kRounds = 400;  // batches per length; the median is reported

// A continuous free-running sweep of 65535 clocks, so the traces keep growing.
struct Rig {
    kv::InstrumentState state;
    ToggledLines lines;
    kv::UartAccess uart{state, lines, {}};
    QuietView view;
    kv::SteadyClock clock;
    kv::AnalyzerEngine engine{state, uart, view, clock};

    Rig() {
        state.PortNumber = 2;
        uart.deriveUartBase();
    }

    // Starts a fresh run, ticks untimed until the traces are a batch short of `length`, then
    // times one batch; the cost of one tick in ns.
    double timedBatch(std::size_t length) {
        engine.startRun();
        while (engine.traces()[0].size() + kBatch < length) engine.onSamplingTick();
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) engine.onSamplingTick();
        const auto t1 = Clock::now();
        return std::chrono::duration<double, std::nano>(t1 - t0).count() / kBatch;
    }
};

}  // namespace

int main() {
    Rig shortRig, longRig;
    longRig.timedBatch(65535);  // warm up: the traces reach their full size once
    // Alternate rounds, so that a busy machine weighs on both figures alike.
    std::vector<double> shortNs, longNs;
    for (int round = 0; round < kRounds; ++round) {
        shortNs.push_back(shortRig.timedBatch(10));
        longNs.push_back(longRig.timedBatch(65535));
    }
    const double s = kv::bench::median(shortNs), l = kv::bench::median(longNs);
    std::printf("tick_cost short_ns=%.1f long_ns=%.1f ratio=%.2f\n", s, l, l / s);
    return 0;
}
