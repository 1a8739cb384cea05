#pragma once

// Counts the allocations the process makes while armed. It replaces the global operator new, so
// it belongs in exactly one source file of a test program, one that has no other replacement.

#include <atomic>
#include <cstdlib>
#include <new>

namespace kv::test {

inline std::atomic<bool> countAllocations{false};
inline std::atomic<long> allocations{0};

// Counts what is allocated for as long as it lives.
class AllocationCount {
  public:
    AllocationCount() {
        allocations = 0;
        countAllocations = true;
    }
    ~AllocationCount() { countAllocations = false; }
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;
    long now() const { return allocations.load(); }
};

}  // namespace kv::test

namespace kv::test {
// A place for a debugger's breakpoint: `break kv::test::allocationCounted`.
[[gnu::noinline]] inline void allocationCounted() {
    allocations.fetch_add(1);
}
}  // namespace kv::test

// Not inlined, so that the compiler pairs them with each other rather than with malloc and free.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (kv::test::countAllocations.load()) kv::test::allocationCounted();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
// The arrays too: a sanitizer's runtime gives them allocators of their own.
[[gnu::noinline]] void* operator new[](std::size_t size) {
    return operator new(size);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
