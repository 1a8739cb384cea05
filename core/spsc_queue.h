#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>

namespace kv {

// A bounded queue between exactly one producer thread and one consumer thread, without locks:
// each side owns one index and publishes it with release/acquire ordering. A full queue refuses
// the item (the producer decides what to do about it); nothing ever blocks.
template <typename T>
class SpscQueue {
  public:
    // Holds up to `capacity` items; rounded up to a power of two.
    explicit SpscQueue(std::size_t capacity) {
        std::size_t size = 2;
        while (size < capacity) size *= 2;
        mask_ = size - 1;
        slots_ = std::make_unique<T[]>(size);
    }
    SpscQueue(const SpscQueue&) = delete;
    SpscQueue& operator=(const SpscQueue&) = delete;

    std::size_t capacity() const { return mask_ + 1; }

    // Producer side. False when full.
    bool push(const T& item) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - headCache_ > mask_) {
            headCache_ = head_.load(std::memory_order_acquire);
            if (tail - headCache_ > mask_) return false;
        }
        slots_[tail & mask_] = item;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer side: hands every item queued so far to `take`, oldest first; the count taken.
    template <typename Take>
    std::size_t popAll(Take&& take) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        for (std::size_t i = head; i != tail; ++i) take(slots_[i & mask_]);
        head_.store(tail, std::memory_order_release);
        return tail - head;
    }

  private:
    static constexpr std::size_t kLine = 64;
    std::size_t mask_ = 0;
    std::unique_ptr<T[]> slots_;
    alignas(kLine) std::atomic<std::size_t> head_{0};  // written by the consumer
    alignas(kLine) std::atomic<std::size_t> tail_{0};  // written by the producer
    alignas(kLine) std::size_t headCache_ = 0;         // the producer's last look at head_
};

}  // namespace kv
