// Cost of the cursor measurements between two times over a full record of 1,000,000 samples,
// as a cursor dragged across it asks for them: the walk over the samples between the cursors
// (measureBetween) beside the summary's answer, on the same cursor positions.
// Prints: measure_cost samples=N walk_us=X summary_us=Y ratio=R
#include <chrono>
#include <cstdio>
#include <vector>

#include "analyzer/engine/record/capture_record.h"
#include "analyzer/engine/record_view/measurements.h"
#include "analyzer/engine/record_view/record_samples.h"
#include "bench/noisy_record.h"
#include "bench/percentile.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMoves = 40;  // cursor positions; the median is reported

template <class Measure>
double medianUs(const kv::RecordSamples& samples, Measure measure) {
    const std::int64_t start = samples.at(0).timeNs;
    const std::int64_t end = samples.at(samples.size() - 1).timeNs;
    std::vector<double> us;
    volatile int sink = 0;
    for (int move = 0; move < kMoves; ++move) {
        // t1 near the start, t2 dragged across the last tenth of the record.
        const std::int64_t a = start + (end - start) / 50;
        const std::int64_t b = end - (end - start) / 10 * move / kMoves;
        const auto t0 = Clock::now();
        const kv::InputMeasurements m = measure(a, b);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        sink = sink + m[0].edges;
    }
    return kv::bench::median(us);
}

}  // namespace

int main() {
    kv::CaptureRecord record;
    kv::bench::fillNoisyRecord(record, kv::kRecordCapacity);
    const kv::RecordSamples samples(record);
    samples.measure(0, 0);  // the summary takes the samples in once, as the first paint does
    const double walkUs = medianUs(
        samples, [&](std::int64_t a, std::int64_t b) { return kv::measureBetween(samples, a, b); });
    const double summaryUs =
        medianUs(samples, [&](std::int64_t a, std::int64_t b) { return samples.measure(a, b); });
    std::printf("measure_cost samples=%zu walk_us=%.1f summary_us=%.1f ratio=%.1f\n",
                samples.size(), walkUs, summaryUs, walkUs / summaryUs);
    return 0;
}
