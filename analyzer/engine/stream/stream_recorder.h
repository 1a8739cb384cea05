#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "analyzer/engine/stream/spsc_queue.h"
#include "analyzer/engine/stream/stream_writer.h"

namespace kv::stream {

// A record file written off the sampling thread: the sampling side puts each sample in a
// bounded lock-free queue (no lock, no allocation, no system call), and a thread of its own
// takes them, writes every chunk as it fills and makes the file durable at least once a
// second, so that a capture killed or cut off by a power loss loses at most about a second.
class StreamRecorder {
  public:
    // How many samples may wait: a minute at 1 ms.
    static constexpr std::size_t kQueueSamples = 1 << 16;

    explicit StreamRecorder(std::unique_ptr<StreamWriter> writer,
                            std::size_t queueSamples = kQueueSamples);
    ~StreamRecorder();
    StreamRecorder(const StreamRecorder&) = delete;
    StreamRecorder& operator=(const StreamRecorder&) = delete;

    // --- the sampling side ---------------------------------------------------------------
    // A new sweep or what the newest sweep knows now; allocates its settings' copy (once a
    // sweep, not once a tick).
    void beginSweep(const SweepSettings& settings, const RecordBackend& backend);
    void amendSweep(const SweepSettings& settings, const RecordBackend& backend);
    // False when the queue is full (the writer fell a minute behind) or the writer stopped:
    // the sample is counted as lost.
    bool append(const StreamSample& sample);

    // --- any thread ----------------------------------------------------------------------
    // True once writing stopped on a failure (a full disk): what was written stays readable.
    bool failed() const { return failed_.load(std::memory_order_acquire); }
    std::string failure() const;
    std::uint64_t lost() const { return lost_.load(std::memory_order_relaxed); }
    // Samples the writer has taken so far.
    std::uint64_t written() const { return written_.load(std::memory_order_relaxed); }

    // Takes what is queued, closes the file and stops the thread. Throws the failure that
    // stopped writing, if any, or the one closing met.
    void close();

  private:
    struct SweepNote {
        SweepSettings settings;
        RecordBackend backend;
        bool amend = false;
    };
    struct Entry {
        StreamSample sample;
        SweepNote* sweep = nullptr;  // owned by the entry while queued
    };
    void run();
    bool drain();
    void take(const Entry& e);
    void fail(const std::string& message);
    bool put(const Entry& e);

    std::unique_ptr<StreamWriter> writer_;
    SpscQueue<Entry> queue_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::atomic<std::uint64_t> lost_{0};
    std::atomic<std::uint64_t> written_{0};
    mutable std::mutex failureMutex_;
    std::string failure_;
    bool closed_ = false;
    std::thread thread_;
};

}  // namespace kv::stream
