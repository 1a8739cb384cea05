#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "core/clock.h"
#include "generator/serial/scheduler.h"

namespace kv {

// A scheduler for tests: callbacks run only while the test advances the fake clock through it,
// each with the clock set to its own due time, in time order (ties in the order scheduled).
class FakeScheduler final : public Scheduler {
  public:
    explicit FakeScheduler(FakeClock& clock) : clock_(clock) {}

    Ticket callAt(std::int64_t atNs, std::function<void()> action) override;
    void cancel(Ticket ticket) override;

    void advanceTo(std::int64_t atNs);
    void advanceNs(std::int64_t ns) { advanceTo(clock_.nowNs() + ns); }
    void advanceMs(std::int64_t ms) { advanceNs(ms * kNsPerMs); }

    std::size_t pending() const { return queue_.size(); }
    std::optional<std::int64_t> nextDueNs() const;

  private:
    FakeClock& clock_;
    Ticket next_ = 1;
    std::map<std::pair<std::int64_t, Ticket>, std::function<void()>> queue_;
};

}  // namespace kv
