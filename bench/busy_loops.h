#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace kv::bench {

// A machine kept busy: threads that spin without sleeping at the ordinary priority, as a build
// or a browser keeps the cores. Bounded in time (each loop ends by itself at the limit) and
// ended by their owner as it goes.
class BusyLoops {
  public:
    BusyLoops(unsigned count, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (unsigned i = 0; i < count; ++i)
            threads_.emplace_back([this, end] {
                std::uint64_t spins = 0;
                while (!stop_.load(std::memory_order_relaxed)) {
                    // The clock only now and then: the loop is the load, not the clock.
                    if (++spins % 4096 == 0 && std::chrono::steady_clock::now() >= end) break;
                }
            });
    }
    ~BusyLoops() {
        stop_.store(true);
        for (std::thread& t : threads_) t.join();
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

    // Two loops per core, the load the targets are set for.
    static unsigned perMachine() {
        const unsigned cores = std::thread::hardware_concurrency();
        return 2 * (cores == 0 ? 1 : cores);
    }

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

}  // namespace kv::bench
