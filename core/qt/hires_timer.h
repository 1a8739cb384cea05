#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/scheduling.h"

namespace kv {

// A periodic timer ticking on the GUI thread. A thread of its own sleeps to absolute deadlines
// on CLOCK_MONOTONIC (each deadline is the previous one plus the period) and queues the ticks to
// the GUI thread, one per elapsed period: ticks that fall due while the GUI thread is busy run
// late, never get lost. At most one tick event is in flight; the rest is a count.
//
// Property behaviour:
//  - Enabled (default true), Interval (ms, default 100), Resolution (ms, default 100);
//  - while enabled with a nonzero Interval and an OnTimer handler, it ticks every Interval ms;
//    with Interval 0 it does not run;
//  - setting Interval or Enabled to a different value restarts it; the same value does nothing;
//  - setting Resolution stores min(value, Interval) clamped to 1..1000 and restarts it when
//    that differs from the value stored; otherwise it does nothing;
//  - starting with an Interval it cannot serve (negative, above 1,000,000 ms) or without a
//    thread to run on fails with "Not enough timers available".
// Each tick runs OnTimer inside the failure boundary of a tick: a failure that recurs on every
// tick opens its box once (the timer is the source of its episodes).
class TcsHiResTimer : public QObject {
    Q_OBJECT
  public:
    explicit TcsHiResTimer(QObject* parent = nullptr);
    ~TcsHiResTimer() override;

    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Interval and Resolution may be read from the timer's thread as well.
    int Interval() const { return interval_.load(); }
    void setInterval(int ms);
    int Resolution() const { return resolution_.load(); }
    void setResolution(int ms);

    // The tick handler (OnTimer); assigning one to an enabled timer starts it.
    void setOnTimer(std::function<void()> handler);
    // Ticks run this handler on the timer's own thread instead of queueing OnTimer to the GUI
    // thread: one wake-up per tick. It must guard what it shares with the GUI thread, must not
    // let a failure leave it (it carries failures to the GUI thread as data) and may wait for
    // the GUI thread only on a lock held for moments (core/instrument_lock.h). runTickNow() still
    // runs OnTimer. Set it before the timer starts (with OnTimer, which it needs to run at all); an
    // empty function queues the ticks again.
    void setOnThreadTimer(std::function<void()> handler);
    // Runs OnTimer once, now, exactly as a tick runs it; tests drive time by hand with it.
    void runTickNow();

    // True while the ticking thread runs.
    bool running() const;
    // The scheduling the ticking thread got (it asks for real time as it starts, before its
    // first tick); Unknown while the timer does not run or the thread has not asked yet.
    Scheduling scheduling() const;

    // Deadline of the tick being delivered, in steady_clock nanoseconds; meaningful inside
    // OnTimer (and inside the thread's handler, on that thread). Lets a measurement tell how
    // late a tick ran.
    std::int64_t tickDeadlineNs() const;
    // How long after that deadline the tick began running, in ns; none outside a tick.
    std::optional<std::int64_t> tickLatenessNs() const;

  private:
    void restart();
    void stopThread();
    void startThread();
    void deliverTick(std::uint64_t generation);
    void postTick(std::uint64_t generation);

    struct Worker;
    std::unique_ptr<Worker> worker_;
    // The run whose thread handler is running on this thread, if any.
    static thread_local Worker* ticking_;
    Worker* tickingOrRunning() const;
    bool enabled_ = true;
    std::atomic<int> interval_{100};
    std::atomic<int> resolution_{100};
    std::uint64_t generation_ = 0;
    std::function<void()> onTimer_;
    std::function<void()> onThreadTimer_;
};

}  // namespace kv
