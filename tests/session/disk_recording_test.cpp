/*
 * Checks that a disk recording started and stopped in mid-stream holds exactly the samples
 * appended in between. A sampler thread fills the ring record and passes each sample on, while the
 * test thread swaps the recording in and out under the same lock. The file is then reopened and
 * compared sample by sample with values computed from the sample number.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "analyzer/engine/record/capture_record.h"
#include "analyzer/engine/stream/stream_reader.h"
#include "analyzer/session/disk_recording.h"
#include "core/clock.h"
#include "core/instrument_lock.h"
#include "tests/support/temp_dir.h"

namespace {

using kv::kNsPerMs;

// A recording started and stopped on one thread while another appends to the record and hands
// each sample on, both under the instrument lock, as the windows do: the file holds exactly the
// samples appended between the start and the stop, in order.
TEST(DiskRecording, TakesTheSamplesAnotherThreadAppendsBetweenItsStartAndStop) {
    kv::test::TempDir dir("disk-recording");
    const std::string path = dir.at("запись.kvr");
    kv::CaptureRecord record(1 << 12);  // a small ring: it wraps many times
    std::unique_ptr<kv::DiskRecording> recording;
    std::atomic<std::uint64_t> appended{0};
    std::atomic<bool> done{false};
    constexpr std::uint64_t kSamples = 40'000;

    std::thread sampler([&] {
        for (std::uint64_t i = 0; i < kSamples; ++i) {
            const std::lock_guard lock(kv::instrumentLock());
            if (i % 1'000 == 0) {
                kv::SweepSettings settings;
                settings.clockPeriodMs = 1;
                settings.clockCount = 1'000;
                record.beginSweep(settings);
            }
            // Time, status and flag all follow from i, so a lost, doubled or swapped sample shows
            // in the file: i = 5 gives 5 ms and 0x90, i = 6 gives 6 ms and 0x30.
            record.append(static_cast<std::int64_t>(i) * kNsPerMs,
                          static_cast<std::uint8_t>((i * 7 % 13) << 4), kv::TickPace::OnTime,
                          static_cast<std::uint8_t>(i % 97 == 0 ? 1 : 0));
            if (recording) recording->takeSampled();
            appended.store(i + 1, std::memory_order_release);
        }
        done = true;
    });

    auto waitFor = [&](std::uint64_t n) {
        while (appended.load(std::memory_order_acquire) < n) std::this_thread::yield();
    };
    waitFor(5'000);
    // Built before the lock is taken, so the sampler isn't held up meanwhile.
    auto made = std::make_unique<kv::DiskRecording>(path, record);
    std::uint64_t from = 0, to = 0;
    {
        const std::lock_guard lock(kv::instrumentLock());
        // Starting, publishing the pointer and reading endSample() share one hold of the lock;
        // otherwise a sample could slip in between and from would be off.
        made->startNow();
        recording = std::move(made);
        from = record.endSample();
    }
    waitFor(30'000);
    EXPECT_FALSE(recording->failed()) << recording->failure();
    std::unique_ptr<kv::DiskRecording> stopped;
    {
        const std::lock_guard lock(kv::instrumentLock());
        // Once moved out under the lock, the recording gets no more samples, so to is exact.
        // Closing it after the lock is released leaves the sampler running.
        stopped = std::move(recording);
        to = record.endSample();
    }
    stopped->close();
    sampler.join();
    ASSERT_TRUE(done);

    const auto file = kv::stream::StreamRecord::open(path);
    EXPECT_FALSE(file->cutShort());
    ASSERT_EQ(file->size(), to - from);
    for (std::uint64_t i = 0; i < file->size(); ++i) {
        const std::uint64_t n = from + i;
        const kv::RecordSample s = file->at(i);
        ASSERT_EQ(s.timeNs, static_cast<std::int64_t>(n) * kNsPerMs) << i;
        ASSERT_EQ(s.status, static_cast<std::uint8_t>((n * 7 % 13) << 4)) << i;
        ASSERT_EQ(s.flags, n % 97 == 0 ? 1 : 0) << i;
    }
    // Counts the sweeps touched, including the one already running at the start: from 5,200 to
    // 30,100 gives 30 - 5 + 1 = 26.
    EXPECT_EQ(file->sweepCount(), (to - 1) / 1'000 - from / 1'000 + 1);
}

}  // namespace
