// The line event path on the simulated backend: scripted edges gathered into the queue, taken
// off it and recorded as an edge capture records them.
// Prints: edges per_event_ns=X max_rate_per_s=Y lost=Z
//   per_event_ns: one thread doing all of it (gather, queue, glitch rule, record), per event;
//   max_rate_per_s: a producer thread gathering and a consumer thread recording at once, the
//   producer kept within half the queue of the consumer so that nothing is lost (lost counts
//   what the queue dropped anyway).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "analyzer/engine/edge_capture.h"
#include "bench/percentile.h"
#include "core/backends/simulated_uart.h"
#include "core/clock.h"
#include "core/line_events.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr std::uint16_t kCom2 = 0x2F8;
constexpr int kEdges = 2'000'000;
constexpr std::int64_t kSpacingNs = kv::kNsPerUs;  // an edge every microsecond
constexpr int kRounds = 5;                         // the median is reported

// The simulation's time, moved on by the producer and read by whoever looks.
class BenchClock final : public kv::Clock {
  public:
    std::int64_t nowNs() const override { return now_.load(std::memory_order_acquire); }
    std::int64_t wallNs() const override { return nowNs(); }
    void set(std::int64_t ns) { now_.store(ns, std::memory_order_release); }

  private:
    std::atomic<std::int64_t> now_{0};
};

// All four inputs toggling in turn, with short pulses among them.
std::vector<kv::SimulatedUart::InputEdge> script() {
    std::vector<kv::SimulatedUart::InputEdge> edges;
    edges.reserve(kEdges);
    std::uint8_t lines = 0;
    for (int i = 1; i <= kEdges; ++i) {
        lines ^= kv::kLineInputBits[static_cast<std::size_t>(i % 4)];
        edges.push_back({i * kSpacingNs, lines});
    }
    return edges;
}

double oneThreadNsPerEvent(const std::vector<kv::SimulatedUart::InputEdge>& edges) {
    BenchClock clock;
    kv::SimulatedUart sim(clock);
    sim.setInputEdges(kCom2, 0, edges);
    kv::CaptureRecord record;
    kv::EdgeCapture capture(sim, record, clock);
    const auto began = Steady::now();
    capture.start(kCom2, 2);
    // Polled every 1000 edges, well within the queue.
    for (std::int64_t t = 0; t <= kEdges * kSpacingNs; t += 1000 * kSpacingNs) {
        clock.set(t);
        capture.poll();
    }
    capture.stop();
    const double ns = std::chrono::duration<double, std::nano>(Steady::now() - began).count();
    return ns / static_cast<double>(capture.status().delivered);
}

double twoThreadRate(const std::vector<kv::SimulatedUart::InputEdge>& edges, std::uint64_t& lost) {
    BenchClock clock;
    kv::SimulatedUart sim(clock);
    sim.setInputEdges(kCom2, 0, edges);
    sim.startLineEvents(kCom2);
    kv::CaptureRecord record;
    record.beginSweep({});
    std::atomic<std::uint64_t> consumed{0};
    std::atomic<bool> done{false};
    const std::uint64_t slack = (1 << 16) / 2;
    const auto began = Steady::now();
    std::thread producer([&] {
        std::uint64_t produced = 1;  // the levels at the start
        for (std::int64_t i = 0; i < kEdges; i += 256) {
            while (produced - consumed.load(std::memory_order_acquire) > slack)
                std::this_thread::yield();
            clock.set((i + 256) * kSpacingNs);
            sim.gatherLineEvents();
            produced += 256;
        }
        done.store(true, std::memory_order_release);
    });
    std::vector<kv::LineEvent> events;
    std::optional<kv::LineLook> last;
    std::uint64_t taken = 0;
    for (;;) {
        const bool finished = done.load(std::memory_order_acquire);
        events.clear();
        sim.drainLineEvents(events);
        for (const kv::LineEvent& e : events) {
            const kv::LineLook look{e.lines, e.counts};
            const std::uint8_t flags = last ? kv::hiddenChanges(*last, look) : 0;
            record.append(e.timeNs, e.lines, kv::TickPace::Unknown, flags);
            last = look;
        }
        taken += events.size();
        consumed.store(taken, std::memory_order_release);
        if (finished && events.empty()) break;
    }
    producer.join();
    const double s = std::chrono::duration<double>(Steady::now() - began).count();
    lost = sim.lineEventStatus().overflowed;
    return static_cast<double>(taken) / s;
}

}  // namespace

int main() {
    const std::vector<kv::SimulatedUart::InputEdge> edges = script();
    std::vector<double> perEvent, rates;
    std::uint64_t lost = 0;
    for (int round = 0; round < kRounds; ++round) {
        perEvent.push_back(oneThreadNsPerEvent(edges));
        std::uint64_t l = 0;
        rates.push_back(twoThreadRate(edges, l));
        lost += l;
    }
    std::printf("edges per_event_ns=%.1f max_rate_per_s=%.0f lost=%llu\n",
                kv::bench::median(perEvent), kv::bench::median(rates),
                static_cast<unsigned long long>(lost));
    return 0;
}
