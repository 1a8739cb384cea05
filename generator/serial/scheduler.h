#pragma once

#include <cstdint>
#include <functional>

namespace kv {

// One-shot callbacks at absolute times of the monotonic clock (kv::Clock::nowNs), run on the GUI
// thread. The serial component paces its simulated transmit-empty event with it, so tests can
// drive time by hand.
class Scheduler {
  public:
    using Ticket = std::uint64_t;

    virtual ~Scheduler() = default;
    // Runs `action` once, as soon as the clock has reached atNs; never from inside callAt.
    virtual Ticket callAt(std::int64_t atNs, std::function<void()> action) = 0;
    // A ticket that has run or is unknown is ignored.
    virtual void cancel(Ticket ticket) = 0;
};

}  // namespace kv
