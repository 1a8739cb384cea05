#pragma once

#include <pthread.h>
#include <sys/prctl.h>
#include <time.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

namespace kv::bench {

// A clock's reading in nanoseconds.
inline std::int64_t clockNs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// The next absolute deadline, one period on.
inline void stepDeadline(timespec& deadline, long periodNs) {
    deadline.tv_nsec += periodNs;
    while (deadline.tv_nsec >= 1'000'000'000L) {
        deadline.tv_nsec -= 1'000'000'000L;
        ++deadline.tv_sec;
    }
}

// The reference for a capture's first intervals: a thread of its own, at the real-time priority
// the sampling thread asks for where it may have it, sleeping `intervals` periods to absolute
// deadlines; its longest interval in ns. What a bare loop meets on this machine (the host's and
// the kernel's wake-up delays) a capture cannot do better than.
struct BareIntervals {
    std::int64_t longestNs = 0;
    bool realtime = false;
};
inline BareIntervals bareLongestInterval(int periodMs, int intervals) {
    BareIntervals out;
    std::thread thread([&] {
        sched_param priority{};
        priority.sched_priority = 10;
        out.realtime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0;
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        std::int64_t before = 0;
        for (int i = 0; i <= intervals; ++i) {
            stepDeadline(deadline, periodMs * 1'000'000L);
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
            }
            const std::int64_t now = clockNs(CLOCK_MONOTONIC);
            if (i > 0) out.longestNs = std::max(out.longestNs, now - before);
            before = now;
        }
    });
    thread.join();
    return out;
}

// The reference a capture's CPU is measured against: one thread sleeping to absolute deadlines
// every period, with the sampling timer's timer slack, running beside the capture over the same
// seconds so that both meet the same load. Only this thread's own CPU counts for it, as if it
// were a program of its own.
class BareSleepLoop {
  public:
    explicit BareSleepLoop(int periodMs) : periodMs_(periodMs), thread_([this] { run(); }) {
        pthread_getcpuclockid(thread_.native_handle(), &cpuClock_);
    }
    ~BareSleepLoop() {
        stop_ = true;
        thread_.join();
    }
    BareSleepLoop(const BareSleepLoop&) = delete;
    BareSleepLoop& operator=(const BareSleepLoop&) = delete;

    std::int64_t cpuNs() const { return clockNs(cpuClock_); }

  private:
    void run() {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        while (!stop_) {
            stepDeadline(deadline, periodMs_ * 1'000'000L);
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
            }
        }
    }

    const long periodMs_;
    std::atomic<bool> stop_{false};
    clockid_t cpuClock_{};
    std::thread thread_;
};

}  // namespace kv::bench
