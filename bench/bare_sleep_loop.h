#pragma once

#include <pthread.h>
#include <sys/prctl.h>
#include <time.h>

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
            deadline.tv_nsec += periodMs_ * 1'000'000L;
            while (deadline.tv_nsec >= 1'000'000'000L) {
                deadline.tv_nsec -= 1'000'000'000L;
                ++deadline.tv_sec;
            }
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
