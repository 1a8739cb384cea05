/*
 * Passes samples and sweep notes from the caller to one background thread, which does the writing
 * until close() joins it. Both kinds travel in one queue, so a note reaches the writer in its
 * place among the samples. After the first exception from the writer, new entries are refused and
 * those already queued are discarded. close() writes what is left on the calling thread and throws
 * if anything failed.
 */
#include "analyzer/engine/stream/stream_recorder.h"

#include <chrono>

#include "core/failure.h"

namespace kv::stream {

namespace {

// How often the writer looks at the queue.
constexpr auto kPollEvery = std::chrono::milliseconds(10);
constexpr auto kSyncEvery = std::chrono::milliseconds(1000);

}  // namespace

StreamRecorder::StreamRecorder(std::unique_ptr<StreamWriter> writer, std::size_t queueSamples)
    : writer_(std::move(writer)), queue_(queueSamples) {
    thread_ = std::thread([this] { run(); });
}

StreamRecorder::~StreamRecorder() {
    try {
        close();
    } catch (...) {
        // The failure was told by failed(); a destructor has nowhere to take it.
    }
}

bool StreamRecorder::put(const Entry& e) {
    if (failed() || !queue_.push(e)) {
        lost_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    return true;
}

void StreamRecorder::beginSweep(const SweepSettings& settings, const RecordBackend& backend) {
    Entry e;
    e.sweep = new SweepNote{settings, backend, false};
    // The queue carries a bare pointer: take() frees a note once popped, and a refused one is
    // freed here.
    if (!put(e)) delete e.sweep;
}

void StreamRecorder::amendSweep(const SweepSettings& settings, const RecordBackend& backend) {
    Entry e;
    e.sweep = new SweepNote{settings, backend, true};
    if (!put(e)) delete e.sweep;
}

bool StreamRecorder::append(const StreamSample& sample) {
    Entry e;
    e.sample = sample;
    return put(e);
}

std::string StreamRecorder::failure() const {
    std::lock_guard lock(failureMutex_);
    return failure_;
}

void StreamRecorder::fail(const std::string& message) {
    {
        // The text goes in before the flag, or a caller could see the failure and read an empty
        // message.
        std::lock_guard lock(failureMutex_);
        failure_ = message;
    }
    failed_.store(true, std::memory_order_release);
}

void StreamRecorder::take(const Entry& e) {
    if (e.sweep) {
        // Owned before the check below, so a note popped after a failure is freed too.
        const std::unique_ptr<SweepNote> note(e.sweep);
        if (failed()) return;
        if (note->amend)
            writer_->amendSweep(note->settings, note->backend);
        else
            writer_->beginSweep(note->settings, note->backend);
        return;
    }
    if (failed()) return;
    writer_->append(e.sample);
    written_.fetch_add(1, std::memory_order_relaxed);
}

bool StreamRecorder::drain() {
    bool any = false;
    Entry e;
    // Keeps emptying the queue after a failure; samples discarded then add to neither written_ nor
    // lost_.
    while (queue_.pop(e)) {
        any = true;
        try {
            take(e);
        } catch (const std::exception& failure) {
            fail(failure.what());
        }
    }
    return any;
}

void StreamRecorder::run() {
    using Clock = std::chrono::steady_clock;
    auto lastSync = Clock::now();
    bool unsynced = false;
    while (!stop_.load(std::memory_order_acquire)) {
        if (drain()) unsynced = true;
        const auto now = Clock::now();
        // With the last sync at 0 ms, a sample taken at 300 ms waits until about 1000 ms, one at
        // 1200 ms is synced at once.
        if (!failed() && unsynced && now - lastSync >= kSyncEvery) {
            try {
                // A chunk that has waited a second goes to disk however short: at most about
                // a second is lost when the program or the machine stops.
                writer_->writeChunk();
                writer_->sync();
            } catch (const std::exception& failure) {
                fail(failure.what());
            }
            lastSync = now;
            unsynced = false;
        }
        std::this_thread::sleep_for(kPollEvery);
    }
}

void StreamRecorder::close() {
    if (closed_) return;
    // Set before anything can throw, so the destructor's call after a failed close() does nothing.
    closed_ = true;
    stop_.store(true, std::memory_order_release);
    // The join must precede the drain, or two threads would use the writer at once.
    if (thread_.joinable()) thread_.join();
    drain();
    if (!failed()) {
        try {
            writer_->close();
        } catch (const std::exception& failure) {
            fail(failure.what());
        }
    }
    if (failed()) throw Failure("EWriteError", failure());
}

}  // namespace kv::stream
