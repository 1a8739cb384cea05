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

// Resolution as stored for a value asked for.
int storedResolution(int ms, int interval) {
    return std::clamp(std::min(ms, interval), kFinestResolution, kCoarsestResolution);
}

}  // namespace

// One run of the ticking thread. Queueing, it only counts elapsed periods and, when no tick
// event is in flight, posts one; the GUI thread works the count off one tick per event. With a
// thread handler it runs each tick itself.
struct TcsHiResTimer::Worker {
    using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC

    std::uint64_t generation = 0;
    Clock::duration period{};
    Clock::time_point start{};
    std::function<void()> threadTick;  // empty: ticks are queued

    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;      // guarded by mutex
    Scheduling scheduling;  // guarded by mutex: Unknown until the thread has asked

    std::atomic<std::uint64_t> due{0};        // periods elapsed since start
    std::atomic<bool> posted{false};          // a tick event is queued to the GUI thread
    std::atomic<std::uint64_t> delivered{0};  // by the GUI thread, or by this one with a handler
    std::thread thread;

    // Sleeps to absolute deadlines: libstdc++ waits on a steady_clock deadline with
    // pthread_cond_clockwait(CLOCK_MONOTONIC), so the sleep ends at the deadline itself and a
    // stop request wakes it at once.
    void run(TcsHiResTimer* owner) noexcept {
        // The default 50 us of timer slack would be added to every wake-up.
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        try {
            // Real time first: the deadlines still count from the start, which whoever paces
            // steps by it read just after its own origin; an answer slower than a period makes
            // the first ticks late, and they say so.
            const Scheduling got = onTimeKeepingThreadStart();
            ticking_ = this;
            std::unique_lock lock(mutex);
            scheduling = got;
            Clock::time_point deadline = start;
            for (;;) {
                deadline += period;
                if (wake.wait_until(lock, deadline, [this] { return stop; })) return;
                due.fetch_add(1);
                if (threadTick) {
                    lock.unlock();
                    delivered.fetch_add(1);
                    threadTick();
                    lock.lock();
                } else if (!posted.exchange(true)) {
                    lock.unlock();
                    owner->postTick(generation);
                    lock.lock();
                }
            }
        } catch (...) {
            // Nothing may leave this thread; the timer simply stops ticking.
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
    const int stored = storedResolution(ms, interval_);
    if (stored == resolution_) return;
    resolution_ = stored;
    restart();
}

void TcsHiResTimer::setOnTimer(std::function<void()> handler) {
    const bool had = static_cast<bool>(onTimer_);
    onTimer_ = std::move(handler);
    if (had != static_cast<bool>(onTimer_)) restart();
}

void TcsHiResTimer::setOnThreadTimer(std::function<void()> handler) {
    onThreadTimer_ = std::move(handler);
    restart();
}

thread_local TcsHiResTimer::Worker* TcsHiResTimer::ticking_ = nullptr;

TcsHiResTimer::Worker* TcsHiResTimer::tickingOrRunning() const {
    // On the timer's thread worker_ is not to be read: it is set as that thread starts.
    return ticking_ != nullptr ? ticking_ : worker_.get();
}

bool TcsHiResTimer::running() const {
    return worker_ != nullptr;
}

Scheduling TcsHiResTimer::scheduling() const {
    Worker* w = tickingOrRunning();
    if (w == nullptr) return {};
    std::lock_guard lock(w->mutex);
    return w->scheduling;
}

std::int64_t TcsHiResTimer::tickDeadlineNs() const {
    Worker* w = tickingOrRunning();
    if (w == nullptr) return 0;
    const auto deadline = w->start + w->period * static_cast<std::int64_t>(w->delivered.load());
    return std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch())
        .count();
}

std::optional<std::int64_t> TcsHiResTimer::tickLatenessNs() const {
    Worker* w = tickingOrRunning();
    if (w == nullptr || w->delivered.load() == 0) return std::nullopt;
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
    worker->threadTick = onThreadTimer_;
    worker->start = Worker::Clock::now();
    try {
        worker->thread = std::thread([w = worker.get(), this] { w->run(this); });
    } catch (const std::system_error&) {
        failNoTimer();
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
    w.delivered.fetch_add(1);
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
