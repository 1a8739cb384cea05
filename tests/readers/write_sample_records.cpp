// Writes small records through Kvillar's own VCD and CSV writers into the folder given, for
// check_readers.py to open with the programs users open them with:
//   sweeps.vcd, sweeps.csv, sweeps-ru.csv  a free 1 ms sweep and a triggered one, with glitch marks
//   edges.vcd, edges.csv                   a capture by edges, changes tens of microseconds apart
// No two samples fall in one microsecond, so every sample keeps its own time in the dump.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <utility>

#include "analyzer/engine/record/csv_file.h"
#include "analyzer/engine/record/vcd_file.h"
#include "core/clock.h"
#include "core/uart_registers.h"

using namespace kv;

namespace {
constexpr std::uint8_t kDcd = uart::kMsrDcd, kDsr = uart::kMsrDsr, kCts = uart::kMsrCts,
                       kRi = uart::kMsrRi;
// Glitch marks: bit 0 for input 1 (DCD) .. bit 3 for input 4 (RI).
constexpr std::uint8_t kDcdGlitch = 1, kCtsGlitch = 4, kRiGlitch = 8;
// So that the dump's date is fixed.
constexpr std::int64_t kWallStartNs = FakeClock::kWallAtZeroNs;
// Monotonic times start far from zero, as they do on a real machine.
constexpr std::int64_t kT0 = 7'300 * kNsPerMs;

const RecordBackend kSim{"sim", "Симуляция (сценарий входов)"};

// One clock tick's sample: the levels, the glitch marks, and how late the read ran.
struct Tick {
    std::uint8_t status;
    std::uint8_t flags;
    std::int64_t lateNs;
};

// Ticks 1 ms apart from `start`.
void appendTicks(CaptureRecord& r, std::int64_t start, std::span<const Tick> ticks) {
    for (const Tick& tick : ticks) {
        r.append(start + tick.lateNs, tick.status,
                 tick.lateNs >= kNsPerMs / 2 ? TickPace::Late : TickPace::OnTime, tick.flags);
        start += kNsPerMs;
    }
}

// A free sweep of 20 samples at 1 ms, read a little late now and then as a real timer is, then
// 25 ms after its start a sweep triggered on DSR's rising edge: 34 ms in all.
CaptureRecord sweeps() {
    CaptureRecord r;
    r.setBackend(kSim);
    SweepSettings free;
    free.clockPeriodMs = 1;
    free.clockCount = 20;
    free.port = 2;
    free.wallStartNs = kWallStartNs;
    r.beginSweep(free);
    const Tick freeTicks[] = {
        {0, 0, 0},
        {kDcd, 0, 12'400},
        {kDcd, 0, 3'600},
        {kDcd | kDsr, 0, 0},
        {kDcd | kDsr, kCtsGlitch, 480'300},  // a CTS pulse between two reads
        {kDsr, 0, 1'200},
        {kDsr | kCts, 0, 0},
        {kDsr | kCts | kRi, 0, 700},
        {kDsr | kCts | kRi, kDcdGlitch, 0},  // a DCD pulse
        {kCts | kRi, 0, 95'000},
        {kCts, 0, 0},
        {kCts, kRiGlitch | kDcdGlitch, 2'500},  // pulses on RI and DCD in one interval
        {0, 0, 0},
        {kRi, 0, 600'100},
        {kRi | kDcd, 0, 0},
        {kRi | kDcd, 0, 40},
        {kDcd, kCtsGlitch, 0},
        {kDcd | kDsr | kCts | kRi, 0, 8'000},
        {kDcd | kDsr | kCts | kRi, 0, 0},
        {0, 0, 250'000},
    };
    appendTicks(r, kT0, freeTicks);

    SweepSettings triggered = free;
    triggered.clockCount = 10;
    triggered.triggerOn = true;
    triggered.triggerSource = TriggerSource::Input2;
    triggered.triggerEdge = TriggerEdge::Rising;
    triggered.triggered = true;
    const std::int64_t t1 = kT0 + 25 * kNsPerMs;
    triggered.wallStartNs = kWallStartNs + (t1 - kT0);
    r.beginSweep(triggered);
    const Tick triggeredTicks[] = {
        {kDsr, 0, 0},  // the trigger sample
        {kDsr | kCts, 0, 1'000},
        {kDsr | kCts, kDcdGlitch, 0},
        {kCts, 0, 300},
        {kCts | kDcd, 0, 0},
        {kCts | kDcd, kRiGlitch, 520'000},
        {kDcd, 0, 0},
        {kDcd | kRi, 0, 10'500},
        {kRi, 0, 0},
        {kRi, 0, 0},
    };
    appendTicks(r, t1, triggeredTicks);
    return r;
}

// A capture by edges as the serial driver gives it: one sample per change, the time to the
// microsecond; pulses of 50 us on DSR and 20 us on CTS among slower changes, 3 ms in all.
CaptureRecord edges() {
    CaptureRecord r;
    r.setBackend(kSim);
    SweepSettings s;
    s.kind = SweepKind::Edges;
    s.clockPeriodMs = 0;
    s.clockCount = 0;
    s.port = 2;
    s.wallStartNs = kWallStartNs;
    s.resolutionNs = 1'000;
    s.resolutionNote = "точно: фронты сценария симуляции";
    s.riTrailingOnly = false;
    r.beginSweep(s);
    const std::pair<std::int64_t, std::uint8_t> changes[] = {
        {0, 0},
        {40 * kNsPerUs, kDsr},
        {90 * kNsPerUs, 0},
        {130 * kNsPerUs + 400, kCts},
        {150 * kNsPerUs + 400, 0},
        {210 * kNsPerUs, kRi},
        {260 * kNsPerUs, kRi | kDcd},
        {300 * kNsPerUs, kRi | kDcd | kCts},
        {720 * kNsPerUs, kDcd | kCts},
        {1'100 * kNsPerUs, kCts},
        {1'150 * kNsPerUs, kCts | kDsr},
        {1'900 * kNsPerUs, kDsr},
        {2'400 * kNsPerUs + 700, 0},
        {3'000 * kNsPerUs, kDcd},
    };
    for (const auto& [at, status] : changes) r.append(kT0 + at, status, TickPace::Unknown);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    try {
        const CaptureRecord sampled = sweeps();
        const CaptureRecord edgy = edges();
        const bool done =
            writeVcd(sampled, folder + "sweeps.vcd") && writeCsv(sampled, folder + "sweeps.csv") &&
            writeCsv(sampled, folder + "sweeps-ru.csv", {}, CsvStyle::Spreadsheet) &&
            writeVcd(edgy, folder + "edges.vcd") && writeCsv(edgy, folder + "edges.csv");
        return done ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
