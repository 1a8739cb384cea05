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
#include "bench/noisy_record.h"
#include "bench/percentile.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;  // the median is reported

// A full record of the noisy 1 ms capture.
kv::CaptureRecord fullRecord() {
    kv::CaptureRecord r;
    r.setBackend({"sim", "Симуляция (демонстрация)"});
    kv::bench::fillNoisyRecord(r, r.capacity());
    return r;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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
    std::printf("record_io save_ms=%.1f open_ms=%.1f bytes=%ju\n", kv::bench::median(saveMs),
                kv::bench::median(openMs), static_cast<std::uintmax_t>(bytes));
    return 0;
}
