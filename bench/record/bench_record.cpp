// Saving a full record of 1,000,000 samples as a value change dump and opening it again.
// Prints: record_io save_ms=X open_ms=Y bytes=N
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "analyzer/engine/record/vcd_file.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;  // the median is reported

// A 1 ms capture with the timer's jitter: input 1 a fast square wave, input 2 a slower one,
// input 3 short pulses, input 4 bursts of noise; sweeps of 10,000 clocks.
kv::CaptureRecord fullRecord() {
    kv::CaptureRecord r;
    r.setBackend({"sim", "Симуляция (демонстрация)"});
    std::int64_t t = 1'000'000'000;
    std::uint32_t noise = 7;
    for (std::size_t i = 0; i < r.capacity(); ++i) {
        if (i % 10'000 == 0) {
            kv::SweepSettings s;
            s.clockPeriodMs = 1;
            s.clockCount = 10'000;
            s.port = 2;
            r.beginSweep(s);
        }
        noise = noise * 1103515245u + 12345u;
        t += 1'000'000 + static_cast<std::int64_t>(noise % 40'000) - 20'000;
        std::uint8_t status = 0;
        if (i / 5 % 2 == 1) status |= 0x80;
        if (i / 50 % 2 == 1) status |= 0x20;
        if (i % 97 == 0) status |= 0x10;
        if (i / 1000 % 4 == 0 && (noise >> 20) % 3 == 0) status |= 0x40;
        r.append(t, status, kv::TickPace::OnTime);
    }
    return r;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    const kv::CaptureRecord record = fullRecord();
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("kvillar-bench-record-" + std::to_string(::getpid()) + ".vcd"))
                                 .string();
    std::vector<double> saveMs, openMs;
    std::size_t samples = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto start = Clock::now();
        kv::writeVcd(record, path);
        saveMs.push_back(msSince(start));
        start = Clock::now();
        samples = kv::readVcd(path).record.size();
        openMs.push_back(msSince(start));
    }
    const auto bytes = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    if (samples == 0) return 1;
    std::printf("record_io save_ms=%.1f open_ms=%.1f bytes=%ju\n", median(saveMs), median(openMs),
                static_cast<std::uintmax_t>(bytes));
    return 0;
}
