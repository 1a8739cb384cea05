#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/realtime/realtime_request.h"
#include "core/realtime/time_keeping.h"

namespace kv::test {

// The kernel as a process sees it: its limits, CAP_SYS_NICE, whether SCHED_FIFO is let through.
// Raising a hard limit needs CAP_SYS_RESOURCE (`mayRaiseHardLimits`), as in the kernel.
struct FakeKernel {
    RealtimeSystem::Limit cpuTime{RealtimeSystem::kUnlimited, RealtimeSystem::kUnlimited};
    RealtimeSystem::Limit priority{0, 0};
    RealtimeSystem::Limit lockedMemory{8u << 20, 8u << 20};
    bool sysNice = false;
    bool mayRaiseHardLimits = false;
    int cpuTimeError = 0;  // what setting RLIMIT_RTTIME answers
    int fifoError = -1;    // what SCHED_FIFO answers; -1: what the limits and the capability say
    int lockError = ENOMEM;
    std::uint64_t thread = 4242;
    std::vector<int> fifoSet;  // priorities set
};

class FakeRealtimeSystem final : public RealtimeSystem {
  public:
    explicit FakeRealtimeSystem(std::shared_ptr<FakeKernel> k) : k_(std::move(k)) {}
    Limit cpuTimeLimit() override { return k_->cpuTime; }
    int setCpuTimeLimit(Limit l) override {
        if (k_->cpuTimeError != 0) return k_->cpuTimeError;
        return set(k_->cpuTime, l);
    }
    Limit priorityLimit() override { return k_->priority; }
    int setPriorityLimit(Limit l) override { return set(k_->priority, l); }
    Limit lockedMemoryLimit() override { return k_->lockedMemory; }
    int setLockedMemoryLimit(Limit l) override { return set(k_->lockedMemory, l); }
    bool maySetAnyPriority() override { return k_->sysNice; }
    int setFifo(int priority) override {
        int error = k_->fifoError;
        if (error < 0)
            error = k_->sysNice || static_cast<std::uint64_t>(priority) <= k_->priority.soft
                        ? 0
                        : EPERM;
        if (error == 0) k_->fifoSet.push_back(priority);
        return error;
    }
    std::uint64_t threadId() override { return k_->thread; }
    int lockMemory(const void*, std::size_t) override { return k_->lockError; }

  private:
    int set(Limit& now, Limit wanted) {
        if (wanted.soft > wanted.hard) return EINVAL;
        if (wanted.hard > now.hard && !k_->mayRaiseHardLimits) return EPERM;
        now = wanted;
        return 0;
    }
    std::shared_ptr<FakeKernel> k_;
};

// RealtimeKit's answers, and what it was asked. It checks what the real daemon checks: the
// caller's RLIMIT_RTTIME within its RTTimeUSecMax, the priority within MaxRealtimePriority.
struct FakeKitState {
    RealtimeKit::Reply maxPriority{true, 20, {}, {}};
    RealtimeKit::Reply cpuTimeMax{true, 200'000, {}, {}};
    RealtimeKit::Reply make{true, 0, {}, {}};
    int propertyAsks = 0;
    struct Call {
        std::uint64_t thread;
        std::uint32_t priority;
        std::uint64_t cpuTimeHardLimit;  // the caller's RLIMIT_RTTIME as it asked
    };
    std::vector<Call> calls;
    std::shared_ptr<FakeKernel> kernel;
};

class FakeRealtimeKit final : public RealtimeKit {
  public:
    explicit FakeRealtimeKit(std::shared_ptr<FakeKitState> s) : s_(std::move(s)) {}
    Reply maxRealtimePriority() override {
        ++s_->propertyAsks;
        return s_->maxPriority;
    }
    Reply cpuTimeLimitMaxUs() override {
        ++s_->propertyAsks;
        return s_->cpuTimeMax;
    }
    Reply makeThreadRealtime(std::uint64_t thread, std::uint32_t priority) override {
        s_->calls.push_back({thread, priority, s_->kernel->cpuTime.hard});
        if (!s_->make.ok) return s_->make;
        if (s_->kernel->cpuTime.soft > static_cast<std::uint64_t>(s_->cpuTimeMax.value) ||
            priority > static_cast<std::uint32_t>(s_->maxPriority.value))
            return {false, 0, "org.freedesktop.DBus.Error.AccessDenied", "Operation not permitted"};
        s_->kernel->fifoSet.push_back(static_cast<int>(priority));
        return {true, 0, {}, {}};
    }

  private:
    std::shared_ptr<FakeKitState> s_;
};

// A request on the fakes, sharing their state with the test.
struct FakeRealtime {
    std::shared_ptr<FakeKernel> kernel = std::make_shared<FakeKernel>();
    std::shared_ptr<FakeKitState> kit = std::make_shared<FakeKitState>();
    bool kitPresent = true;

    std::unique_ptr<RealtimeRequest> request() {
        kit->kernel = kernel;
        return std::make_unique<RealtimeRequest>(
            std::make_unique<FakeRealtimeSystem>(kernel),
            kitPresent ? std::make_unique<FakeRealtimeKit>(kit) : nullptr);
    }
};

// What the tests' time-keeping threads get unless a test says otherwise: real time, granted as
// to root, without the scheduler really being touched, so that every test reads the same
// whoever runs it.
inline void installGrantedRealtime() {
    FakeRealtime granted;
    granted.kernel->sysNice = true;
    granted.kernel->fifoError = 0;
    setRealtimeRequest(granted.request());
}

}  // namespace kv::test
