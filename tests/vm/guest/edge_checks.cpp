// Edges timed on a real 8250 (QEMU's): the guest toggles DTR in the UART's loopback mode at
// known times, while a 1 ms sampler reads DSR through the driver backend and the backend's
// line event watcher waits in TIOCMIWAIT. Reported: how late the sampler saw each toggle, how
// late the watcher's events came, and how many came at all.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/line_events.h"
#include "core/percentile.h"
#include "core/uart_access.h"
#include "tests/vm/guest/checks.h"
#include "tests/vm/guest/report.h"

namespace kv::vm {

namespace {
constexpr int kToggles = 40;
constexpr int kTicksPerToggle = 7;

void sleepUntil(std::int64_t ns) {
    timespec t{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    }
}

// Nearest rank, in whole microseconds; "none" for no values.
std::string percentileUs(std::vector<std::int64_t> values, int percent) {
    if (values.empty()) return "none";
    return std::to_string(nearestRankPercentile(values, percent) / kNsPerUs);
}

}  // namespace

void checkEdgeTiming(UartRegisters& registers, int port) {
    Step step("edges_driver_com" + std::to_string(port));
    const std::uint16_t base = UartPortTable[static_cast<std::size_t>(port - 1)];
    const std::uint16_t mcr = base + uart::kModemControl, msr = base + uart::kModemStatus;
    LineEventSource* source = registers.lineEvents();
    if (source == nullptr) {
        step.put("failure", "the backend has no line events");
        return;
    }
    const SteadyClock clock;
    std::vector<std::int64_t> toggledAt, sampledAt;
    std::vector<LineEvent> events;
    LineEventStatus status;
    try {
        registers.writeRegister(mcr, uart::kMcrLoop);  // DTR low, looped back to DSR
        registers.readRegister(msr);
        source->startLineEvents(base);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the watcher waits now

        bool dtr = false, seen = false;
        std::int64_t tick = clock.nowNs() + 2 * kNsPerMs;
        for (int n = 0; n < kToggles * kTicksPerToggle + kTicksPerToggle; ++n, tick += kNsPerMs) {
            sleepUntil(tick);
            const std::int64_t readAt = clock.nowNs();
            const bool dsr = (registers.readRegister(msr) & uart::kMsrDsr) != 0;
            if (dsr != seen) {
                sampledAt.push_back(readAt);
                seen = dsr;
            }
            if (n % kTicksPerToggle == 3 && static_cast<int>(toggledAt.size()) < kToggles) {
                // Somewhere inside the clock, a different place each time.
                const std::int64_t offset =
                    200 * kNsPerUs +
                    static_cast<std::int64_t>(toggledAt.size()) * 137 * kNsPerUs % (700 * kNsPerUs);
                sleepUntil(tick + offset);
                dtr = !dtr;
                toggledAt.push_back(clock.nowNs());
                registers.writeRegister(mcr, uart::kMcrLoop | (dtr ? uart::kMcrDtr : 0));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        source->takeLineEvents(events);
        status = source->lineEventStatus();  // as it watched
        source->stopLineEvents();
        source->takeLineEvents(events);
        registers.writeRegister(mcr, 0);
    } catch (const std::exception& e) {
        step.put("failure", e.what());
        return;
    }

    std::vector<std::int64_t> samplerLate, eventLate;
    for (std::size_t i = 0; i < toggledAt.size() && i < sampledAt.size(); ++i)
        samplerLate.push_back(sampledAt[i] - toggledAt[i]);
    // The first event gives the levels at the start; the others should be the toggles.
    const std::size_t changes = events.empty() ? 0 : events.size() - 1;
    for (std::size_t i = 0; i < toggledAt.size() && i < changes; ++i)
        eventLate.push_back(events[i + 1].timeNs - toggledAt[i]);
    step.put("toggles", static_cast<long>(toggledAt.size()));
    step.put("sampled", static_cast<long>(sampledAt.size()));
    step.put("events", static_cast<long>(changes));
    step.put("edge_p50_us", percentileUs(eventLate, 50));
    step.put("edge_p99_us", percentileUs(eventLate, 99));
    step.put("sampler_p50_us", percentileUs(samplerLate, 50));
    step.put("sampler_p99_us", percentileUs(samplerLate, 99));
    step.put("mode", status.mode == LineEventMode::Interrupts ? "interrupts"
                     : status.mode == LineEventMode::Sampling ? "sampling"
                     : status.mode == LineEventMode::Ended    ? "ended"
                                                              : "off");
    step.put("resolution_us", status.resolutionNs / kNsPerUs);
    std::string remarks;
    for (const std::string& r : status.remarks) remarks += (remarks.empty() ? "" : " | ") + r;
    step.put("remarks", remarks.empty() ? "-" : remarks);
}

}  // namespace kv::vm
