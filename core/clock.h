#pragma once

#include <chrono>
#include <cstdint>

namespace kv {

// Monotonic time in nanoseconds, injectable so that time-dependent code runs instantly in tests.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::int64_t nowNs() const = 0;
};

class SteadyClock final : public Clock {
  public:
    std::int64_t nowNs() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

class FakeClock final : public Clock {
  public:
    std::int64_t nowNs() const override { return now_; }
    void advanceNs(std::int64_t ns) { now_ += ns; }
    void advanceMs(std::int64_t ms) { now_ += ms * 1'000'000; }

  private:
    std::int64_t now_ = 0;
};

}  // namespace kv
