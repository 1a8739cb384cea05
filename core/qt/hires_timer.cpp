#include "core/qt/hires_timer.h"

#include "core/failure.h"
#include "core/qt/failure_boundary.h"
#include "core/realtime/time_keeping.h"

#include <QMetaObject>

#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace kv {

namespace {

constexpr int kLongestInterval = 1'000'000;
constexpr int kFinestResolution = 1;
constexpr int kCoarsestResolution = 1000;

[[noreturn]] void failNoTimer() {
    throw Failure("EOutOfResources", "Not enough timers available");
}

}  // namespace

// One run of the ticking thread. The thread only counts elapsed periods and, when no tick event
// is in flight, posts one; the GUI thread works the count off one tick per event.
struct TcsHiResTimer::Worker {
    using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC

    std::uint64_t generation = 0;
    Clock::duration period{};
    Clock::time_point start{};

    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;      // guarded by mutex
    bool started = false;   // guarded by mutex: the thread has its scheduling and its start
    Scheduling scheduling;  // guarded by mutex

    std::atomic<std::uint64_t> due{0};  // periods elapsed since start
    std::atomic<bool> posted{false};    // a tick event is queued to the GUI thread
    std::uint64_t delivered = 0;        // GUI thread only
    std::thread thread;

    // Sleeps to absolute deadlines: libstdc++ waits on a steady_clock deadline with
    // pthread_cond_clockwait(CLOCK_MONOTONIC), so the sleep ends at the deadline itself and a
    // stop request wakes it at once.
    void run(TcsHiResTimer* owner) noexcept {
        // The default 50 us of timer slack would be added to every wake-up.
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        try {
            // Real time is asked before the first deadline is set, so that however long the
            // answer takes, no tick is late for it.
            const Scheduling got = onTimeKeepingThreadStart();
            std::unique_lock lock(mutex);
            scheduling = got;
            start = Clock::now();
            started = true;
            wake.notify_all();
            Clock::time_point deadline = start;
            for (;;) {
                deadline += period;
                if (wake.wait_until(lock, deadline, [this] { return stop; })) return;
                due.fetch_add(1);
                if (!posted.exchange(true)) {
                    lock.unlock();
                    owner->postTick(generation);
                    lock.lock();
                }
            }
        } catch (...) {
            // Nothing may leave this thread; the timer simply stops ticking.
            std::lock_guard lock(mutex);
            started = true;
            wake.notify_all();
        }
    }
};

TcsHiResTimer::TcsHiResTimer(QObject* parent) : QObject(parent) {}

TcsHiResTimer::~TcsHiResTimer() {
    stopThread();
    tickCompleted(this);  // a timer that is gone raises nothing more
}

void TcsHiResTimer::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    restart();
}

void TcsHiResTimer::setInterval(int ms) {
    if (ms == interval_) return;
    interval_ = ms;
    restart();
}

void TcsHiResTimer::setResolution(int ms) {
    // What would be stored decides: a burst period of 1500 ms set again stores 1000 again and
    // must not restart the bursts' phase.
    const int stored = std::clamp(std::min(ms, interval_), kFinestResolution, kCoarsestResolution);
    if (stored == resolution_) return;
    resolution_ = stored;
    restart();
}

void TcsHiResTimer::setOnTimer(std::function<void()> handler) {
    const bool had = static_cast<bool>(onTimer_);
    onTimer_ = std::move(handler);
    if (had != static_cast<bool>(onTimer_)) restart();
}

bool TcsHiResTimer::running() const {
    return worker_ != nullptr;
}

Scheduling TcsHiResTimer::scheduling() const {
    if (!worker_) return {};
    std::lock_guard lock(worker_->mutex);
    return worker_->scheduling;
}

std::int64_t TcsHiResTimer::tickDeadlineNs() const {
    if (!worker_) return 0;
    const auto deadline =
        worker_->start + worker_->period * static_cast<std::int64_t>(worker_->delivered);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch())
        .count();
}

std::optional<std::int64_t> TcsHiResTimer::tickLatenessNs() const {
    if (!worker_ || worker_->delivered == 0) return std::nullopt;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 Worker::Clock::now().time_since_epoch())
                                 .count();
    return now - tickDeadlineNs();
}

void TcsHiResTimer::restart() {
    stopThread();
    if (enabled_ && interval_ != 0 && onTimer_) startThread();
}

void TcsHiResTimer::stopThread() {
    ++generation_;  // tick events already queued belong to the old run and are dropped
    if (!worker_) return;
    {
        std::lock_guard lock(worker_->mutex);
        worker_->stop = true;
    }
    worker_->wake.notify_one();
    worker_->thread.join();
    worker_.reset();
}

void TcsHiResTimer::startThread() {
    if (interval_ < 0 || interval_ > kLongestInterval) failNoTimer();
    auto worker = std::make_unique<Worker>();
    worker->generation = ++generation_;
    worker->period = std::chrono::milliseconds(interval_);
    try {
        worker->thread = std::thread([w = worker.get(), this] { w->run(this); });
    } catch (const std::system_error&) {
        failNoTimer();
    }
    {
        // The deadlines count from the thread's own start, once it knows its scheduling.
        std::unique_lock lock(worker->mutex);
        worker->wake.wait(lock, [&] { return worker->started; });
    }
    worker_ = std::move(worker);
}

void TcsHiResTimer::postTick(std::uint64_t generation) {
    QMetaObject::invokeMethod(
        this, [this, generation] { deliverTick(generation); }, Qt::QueuedConnection);
}

void TcsHiResTimer::deliverTick(std::uint64_t generation) {
    if (generation != generation_ || !worker_) return;
    Worker& w = *worker_;
    ++w.delivered;
    // Queue the next tick before running this one: the handler may open a modal box whose event
    // loop must keep delivering ticks, and other events get their turn between ticks.
    if (w.delivered < w.due.load()) {
        postTick(generation);
    } else {
        w.posted.store(false);
        if (w.delivered < w.due.load() && !w.posted.exchange(true)) postTick(generation);
    }
    runTickNow();
}

void TcsHiResTimer::runTickNow() {
    // A copy, so that the handler may replace or clear OnTimer while it runs.
    const std::function<void()> handler = onTimer_;
    if (handler) guardedTick(this, handler);
}

}  // namespace kv
