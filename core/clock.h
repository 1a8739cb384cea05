#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace kv {

// The program counts time in std::int64_t nanoseconds; these are its units, named once.
inline constexpr std::int64_t kNsPerUs = 1'000;
inline constexpr std::int64_t kNsPerMs = 1'000'000;
inline constexpr std::int64_t kNsPerS = 1'000'000'000;

// Monotonic time in nanoseconds, injectable so that time-dependent code runs instantly in tests.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::int64_t nowNs() const = 0;
    // Wall-clock time in nanoseconds since the Unix epoch, for telling when something began.
    virtual std::int64_t wallNs() const = 0;
};

class SteadyClock final : public Clock {
  public:
    std::int64_t nowNs() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    std::int64_t wallNs() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

class FakeClock final : public Clock {
  public:
    // Monotonic time 0 is this wall-clock moment: 2024-01-01 00:00:00 UTC.
    static constexpr std::int64_t kWallAtZeroNs = 1'704'067'200'000'000'000;

    std::int64_t nowNs() const override { return now_.load(std::memory_order_relaxed); }
    std::int64_t wallNs() const override { return kWallAtZeroNs + nowNs(); }
    void advanceNs(std::int64_t ns) { now_.fetch_add(ns, std::memory_order_relaxed); }
    void advanceMs(std::int64_t ms) { advanceNs(ms * kNsPerMs); }

  private:
    // Read by the timers' threads too (a pattern's steps are written there).
    std::atomic<std::int64_t> now_{0};
};

}  // namespace kv
